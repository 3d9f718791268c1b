/*
 * Checks how a suggested file name becomes a reserved path in the downloads folder, and how the
 * notices about a download read. The tests work in fresh temporary directories, which they remove
 * at the end, and pass the folder to reserveDownload as a callable that may also answer with an
 * error. A reservation creates an empty file, and that file is what makes the next request for the
 * same name take a number.
 */
#include "kestrow/downloads.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace kestrow {
namespace {

namespace fs = std::filesystem;

struct NameCase {
  const char* suggested;
  const char* first;   // where the first download of that name lands
  const char* second;  // and the next one
};

class DownloadNameTest : public ::testing::TestWithParam<NameCase> {
 protected:
  // A new directory for every case keeps the numbering independent: a file left by another case
  // would shift the expected " (1)".
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kestrow-dl-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  Expected<std::string> reserve(const std::string& name) {
    return reserveDownload(name, [this]() -> Expected<std::string> { return dir_.string(); });
  }
  fs::path dir_;
};

TEST_P(DownloadNameTest, CleansAndNumbersInTheDownloadsFolder) {
  const NameCase& c = GetParam();
  auto first = reserve(c.suggested);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first.value(), (dir_ / c.first).string());
  // Nothing is written or removed between the two calls, so the different second name shows that
  // the first call already occupied its own.
  auto second = reserve(c.suggested);
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(second.value(), (dir_ / c.second).string());
  // Reserved, empty, for the download to fill.
  EXPECT_TRUE(fs::is_regular_file(first.value()));
  EXPECT_EQ(fs::file_size(first.value()), 0u);
}

// A slash is dropped like other unwanted characters and does not cut the name, so "Sales Q3/2024
// (final).csv" keeps both halves as "SalesQ32024final.csv". The number goes before the last
// extension only, giving "report.v2 (1).json". "../../.bashrc" loses its leading dots, so the rest
// counts as a name without an extension and the number goes at its end.
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadNameTest,
    ::testing::Values(
        // Cleaned and numbered as a diagram PNG is.
        NameCase{"summary.md", "summary.md", "summary (1).md"},
        NameCase{"Sales Q3/2024 (final).csv", "SalesQ32024final.csv", "SalesQ32024final (1).csv"},
        NameCase{"report.v2.json", "report.v2.json", "report.v2 (1).json"},
        NameCase{"../../.bashrc", "bashrc", "bashrc (1)"},
        NameCase{".hidden.txt.", "hidden.txt", "hidden (1).txt"},
        // Without an extension nothing calls it a PNG; nothing left falls back to "download".
        NameCase{"README", "README", "README (1)"}, NameCase{"", "download", "download (1)"},
        NameCase{" / . ", "download", "download (1)"},
        NameCase{"\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82", "download", "download (1)"}));

TEST(ReserveDownload, NeverTakesWhatIsThereAndSaysWhyItFailed) {
  std::string tmpl = (fs::temp_directory_path() / "kestrow-dl-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  auto downloads = [&]() -> Expected<std::string> { return dir.string(); };

  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // reservation.
  std::ofstream(dir / "out.md") << "old";
  // A directory occupies a name just as a file does, so the numbering has to go on to 2.
  fs::create_directory(dir / "out (1).md");
  auto reserved = reserveDownload("out.md", downloads);
  ASSERT_TRUE(reserved.ok()) << reserved.error();
  EXPECT_EQ(reserved.value(), (dir / "out (2).md").string());
  std::ifstream old(dir / "out.md");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(old)), {}), "old");

  auto none = reserveDownload("out.md", []() -> Expected<std::string> {
    return makeError("the user has no Downloads folder");
  });
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "no downloads dir: the user has no Downloads folder");

  // The folder itself is not created when it is absent; the system error comes back with its
  // number, 2.
  auto missing =
      reserveDownload("out.md", [&]() -> Expected<std::string> { return (dir / "gone").string(); });
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "write failed: No such file or directory (os error 2)");
  fs::remove_all(dir);
}

TEST(DownloadNotices, SayWhereTheFileWentOrWhyItFailed) {
  EXPECT_EQ(downloadSavedNotice("/home/ines/Downloads/summary (1).md"),
            "Saved \u201csummary (1).md\u201d in /home/ines/Downloads");
  // For a file directly under the root the folder is shown as "/" and not as an empty text.
  EXPECT_EQ(downloadSavedNotice("/x.md"), "Saved \u201cx.md\u201d in /");
  // The byte 0xFF cannot occur in UTF-8, so it is replaced by U+FFFD and the notice remains valid
  // text.
  EXPECT_EQ(downloadSavedNotice("/home/bad\xFF/x"), "Saved \u201cx\u201d in /home/bad\uFFFD");
  EXPECT_EQ(downloadFailedNotice("summary.md", "write failed: No space left on device"),
            "Download of \u201csummary.md\u201d failed: write failed: No space left on device");
}

}  // namespace
}  // namespace kestrow
