/*
 * Checks how a diagram is saved as a PNG, from the helpers up to real files. The first suites test
 * the pure steps: cleaning a title, splitting it into stem and extension, numbering it, and
 * turning a path into valid UTF-8. The DownloadsDirTest cases then run saveDiagramPng against a
 * temporary folder, where the name moves on to the next number while something occupies it. The
 * last tests cover the failures and their order: the payload is checked first, then the folder is
 * asked for, then the file is written.
 */
#include "kestrow/png_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace kestrow {
namespace {

namespace fs = std::filesystem;

struct CleanCase {
  std::string input;
  std::string cleaned;
};

class CleanNameTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanNameTest, Cleans) { EXPECT_EQ(cleanDiagramName(GetParam().input), GetParam().cleaned); }

// ASCII letters, digits, "-", "_" and "." survive, then dots at both ends are trimmed, and an
// empty result becomes "diagram.png". "../../etc/passwd" first shrinks to "....etcpasswd" and then
// to "etcpasswd", so no path separator or parent step is left. Dots inside a name stay, as in
// "a..b.png".
INSTANTIATE_TEST_SUITE_P(
    Part12, CleanNameTest,
    ::testing::Values(
        CleanCase{"Sales Q3/2024 (final).png", "SalesQ32024final.png"},
        CleanCase{"", "diagram.png"}, CleanCase{"   ", "diagram.png"},
        CleanCase{". . .", "diagram.png"}, CleanCase{"...", "diagram.png"},
        CleanCase{"flow.v2.png", "flow.v2.png"},
        // A Cyrillic title: the interface appends ".png", only "png" is left.
        CleanCase{"\xD0\xA1\xD1\x85\xD0\xB5\xD0\xBC\xD0\xB0.png", "png"}, CleanCase{".png", "png"},
        CleanCase{"..hidden..", "hidden"}, CleanCase{"a-b_c.d.png", "a-b_c.d.png"},
        CleanCase{"../../etc/passwd", "etcpasswd"}, CleanCase{"C:\\tmp\\x.png", "Ctmpx.png"},
        CleanCase{"tab\there\nnl.png", "tabherenl.png"}, CleanCase{"caf\xC3\xA9.png", "caf.png"},
        CleanCase{"a..b.png", "a..b.png"}, CleanCase{"~$%&*+=!@#", "diagram.png"}));

struct SplitCase {
  std::string name;
  std::string stem;
  std::string ext;
};

class SplitNameTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitNameTest, Splits) {
  NameParts parts = splitDiagramName(GetParam().name);
  EXPECT_EQ(parts.stem, GetParam().stem);
  EXPECT_EQ(parts.ext, GetParam().ext);
}

// The split is at the last dot. Without a dot, or with just a leading one, the whole name is the
// stem and the extension falls back to "png".
INSTANTIATE_TEST_SUITE_P(Part12, SplitNameTest,
                         ::testing::Values(SplitCase{"diagram.png", "diagram", "png"},
                                           SplitCase{"flow.v2.png", "flow.v2", "png"},
                                           SplitCase{"png", "png", "png"},
                                           SplitCase{".hidden", ".hidden", "png"},
                                           SplitCase{"a.b", "a", "b"},
                                           SplitCase{"archive.tar.gz", "archive.tar", "gz"}));

struct CandidateCase {
  std::string cleaned;
  unsigned n;
  std::string name;
};

class CandidateTest : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(CandidateTest, Numbers) {
  EXPECT_EQ(candidateName(GetParam().cleaned, GetParam().n), GetParam().name);
}

// Number 0 gives the cleaned name untouched, so "png" gains no extension. From 1 on the name is
// rebuilt from its parts, and the fallback extension appears: "png (1).png".
INSTANTIATE_TEST_SUITE_P(Part12, CandidateTest,
                         ::testing::Values(CandidateCase{"diagram.png", 0, "diagram.png"},
                                           CandidateCase{"diagram.png", 1, "diagram (1).png"},
                                           CandidateCase{"diagram.png", 2, "diagram (2).png"},
                                           CandidateCase{"flow.v2.png", 1, "flow.v2 (1).png"},
                                           CandidateCase{"png", 0, "png"},
                                           CandidateCase{"png", 1, "png (1).png"},
                                           CandidateCase{"chart.svg", 12, "chart (12).svg"}));

struct Utf8Case {
  std::string input;
  std::string output;
};

class Utf8LossyTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8LossyTest, Replaces) { EXPECT_EQ(utf8Lossy(GetParam().input), GetParam().output); }

// A character cut short gives one replacement mark (EF BF BD) for its whole valid start, so E2 82
// becomes one mark. ED A0 80, an encoded surrogate, gives three because A0 may not follow ED. The
// literals are split before "chargements" because the "c" would otherwise be read as part of the
// hex escape.
INSTANTIATE_TEST_SUITE_P(
    Part12, Utf8LossyTest,
    ::testing::Values(Utf8Case{"/home/a/Downloads/x.png", "/home/a/Downloads/x.png"},
                      Utf8Case{"/t\xC3\xA9l\xC3\xA9"
                               "chargements/x",
                               "/t\xC3\xA9l\xC3\xA9"
                               "chargements/x"},
                      Utf8Case{"/bad\xFF/x", "/bad\xEF\xBF\xBD/x"},
                      Utf8Case{"/cut\xC3", "/cut\xEF\xBF\xBD"},
                      Utf8Case{"\xE2\x82", "\xEF\xBF\xBD"},
                      Utf8Case{"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                      Utf8Case{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}));

// Gives each test its own empty folder, so numbering starts afresh and tests can't see each
// other's files.
class DownloadsDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kestrow-png-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so it needs the mutable
    // buffer, and dir_ can be set only afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The callback stands in for the lookup of the downloads folder. The default data is the base64
  // form of the eight-byte PNG signature.
  Expected<std::string> save(const std::string& name, const std::string& data = "iVBORw0KGgo=") {
    return saveDiagramPng(name, data, [this]() -> Expected<std::string> { return dir_.string(); });
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(DownloadsDirTest, EmptyNameSavesAsDiagramThenNumbers) {
  for (const char* expected : {"diagram.png", "diagram (1).png", "diagram (2).png"}) {
    auto saved = save("");
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved.value(), path(expected));
  }
  // This title cleans to nothing as well, so it shares the default name and continues the same
  // numbering at 3.
  auto dots = save(" . . ");
  ASSERT_TRUE(dots.ok());
  EXPECT_EQ(dots.value(), path("diagram (3).png"));
}

TEST_F(DownloadsDirTest, WritesTheDecodedBytes) {
  auto saved = save("x.png", "iVBORw0KGgo=");
  ASSERT_TRUE(saved.ok());
  std::ifstream in(saved.value(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The file holds just the eight signature bytes, so a save doesn't require a complete image.
  EXPECT_EQ(bytes, std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(DownloadsDirTest, ExistingFlowV2GetsNumberOne) {
  // The temporary stream is closed at the end of this statement, so the content is on disk before
  // the save starts.
  std::ofstream(path("flow.v2.png")) << "old";
  auto saved = save("flow.v2.png");
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved.value(), path("flow.v2 (1).png"));
  std::ifstream in(path("flow.v2.png"));
  std::string old((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(old, "old");  // never overwritten
}

TEST_F(DownloadsDirTest, NonAsciiTitleSavesAsPngWithoutExtensionThenNumbered) {
  const std::string cyrillic = "\xD0\xA1\xD1\x85\xD0\xB5\xD0\xBC\xD0\xB0.png";
  auto first = save(cyrillic);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.value(), path("png"));
  auto second = save(cyrillic);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second.value(), path("png (1).png"));
}

TEST_F(DownloadsDirTest, AnythingAtTheNameIsSkipped) {
  fs::create_directory(path("d.png"));                            // a folder
  // Following the link would report the name as free, since its target doesn't exist. The name
  // must still count as taken, and the check on "missing-target" shows that nothing was written
  // through the link.
  fs::create_symlink(path("missing-target"), path("d (1).png"));  // a dangling link
  auto saved = save("d.png");
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved.value(), path("d (2).png"));
  EXPECT_FALSE(fs::exists(path("missing-target")));
}

TEST_F(DownloadsDirTest, ConcurrentSavesNeverShareAName) {
  constexpr int kThreads = 8;
  constexpr int kEach = 10;
  std::mutex mutex;
  std::set<std::string> paths;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        // The save runs outside the lock, so the threads really compete for names; the mutex
        // protects just the set.
        auto saved = save("same.png");
        ASSERT_TRUE(saved.ok());
        std::lock_guard<std::mutex> lock(mutex);
        paths.insert(saved.value());
      }
    });
  }
  for (auto& t : threads) t.join();
  // The set drops duplicates, so 80 entries prove that 80 saves got 80 different paths.
  EXPECT_EQ(paths.size(), static_cast<std::size_t>(kThreads * kEach));
}

struct FailureCase {
  std::string data;
  std::string prefix;
};

// WithParamInterface adds GetParam without a second ::testing::Test base, which TestWithParam
// would bring in beside the one from DownloadsDirTest.
class PayloadFailureTest : public DownloadsDirTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PayloadFailureTest, RefusesAndWritesNothing) {
  auto saved = save("x.png", GetParam().data);
  ASSERT_FALSE(saved.ok());
  // rfind with position 0 can match only at the start, so this is a prefix test and the message
  // may continue after it.
  EXPECT_EQ(saved.error().rfind(GetParam().prefix, 0), 0u) << saved.error();
  EXPECT_TRUE(fs::is_empty(dir_));
}

// Messages give the byte value and its offset from 0: the newline (10) follows eight symbols, and
// ":" (58) follows "data". In the last row "h" (104) stands for 33, binary 100001; before "==" the
// low four bits must be zero, as they are in "g" (32).
INSTANTIATE_TEST_SUITE_P(
    Part12, PayloadFailureTest,
    ::testing::Values(
        FailureCase{"iVBORw0K\nGgo=", "invalid png payload: Invalid symbol 10, offset 8."},
        FailureCase{"data:image/png;base64,iVBORw0KGgo=",
                    "invalid png payload: Invalid symbol 58, offset 4."},
        FailureCase{"iVBORw0KGgo", "invalid png payload: Invalid padding"},
        FailureCase{"iVBORw0KGh==", "invalid png payload: Invalid last symbol 104, offset 9."}));

TEST(SaveDiagramPng, NoDownloadsDir) {
  auto saved = saveDiagramPng("x.png", "AAAA", []() -> Expected<std::string> {
    return makeError("XDG_DOWNLOAD_DIR is not set");
  });
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "no downloads dir: XDG_DOWNLOAD_DIR is not set");
}

// The flag records whether the callback ran: a bad payload must be refused without asking for the
// folder.
TEST(SaveDiagramPng, PayloadIsCheckedBeforeTheDownloadsDir) {
  bool asked = false;
  auto saved = saveDiagramPng("x.png", "@@@@", [&]() -> Expected<std::string> {
    asked = true;
    return std::string("/nonexistent");
  });
  ASSERT_FALSE(saved.ok());
  EXPECT_FALSE(asked);
}

TEST(SaveDiagramPng, WriteFailed) {
  auto saved = saveDiagramPng("x.png", "AAAA", []() -> Expected<std::string> {
    // Payload and lookup both succeed here, so the error comes from the write itself. The save
    // doesn't create a missing folder.
    return std::string("/nonexistent-kestrow-dir/Downloads");
  });
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "write failed: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace kestrow
