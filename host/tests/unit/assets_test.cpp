/*
 * Checks how packaged interface files are looked up, decompressed and given a content type. The
 * lookup tests compress short strings with Brotli into an in-memory table, pass a view of it to
 * PackagedFiles, and compare the answers of resolve and serve with the expected path, bytes or
 * error. That view borrows from the Table object, so the Table has to stay alive while the
 * PackagedFiles built on it is in use. The content type and Brotli tests call contentTypeFor and
 * brotliDecode directly.
 */
#include "kestrow/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace kestrow {
namespace {

// A small table built the way pack_ui builds it.
class Table {
 public:
  // Compresses the content and appends one record whose raw pointers refer to the strings kept in
  // paths_ and blobs_, so the caller's arguments may go away afterwards.
  void add(const std::string& path, const std::string& content) {
    // The buffer starts at the encoder's upper bound because BrotliEncoderCompress reads the
    // capacity from size and writes the real length back into it.
    std::string out(BrotliEncoderMaxCompressedSize(content.size()) + 16, '\0');
    std::size_t size = out.size();
    BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, content.size(),
                          reinterpret_cast<const std::uint8_t*>(content.data()), &size,
                          reinterpret_cast<std::uint8_t*>(out.data()));
    // Trimming comes before the copy into blobs_, so the stored blob holds just the stream and no
    // padding.
    out.resize(size);
    paths_.push_back(path);
    blobs_.push_back(out);
    // The pointers come from the stored copies, not from path and out, which die with the call.
    // The compressed size comes before the original size.
    files_.push_back({paths_.back().c_str(),
                      reinterpret_cast<const unsigned char*>(blobs_.back().data()), size,
                      content.size()});
  }
  // The result is a view, not a copy: a later add can reallocate files_ and leave it dangling, so
  // take it after the last add.
  PackagedTable table() const { return {files_.data(), files_.size()}; }

 private:
  // A deque keeps its elements in place on push_back. In a vector, growth would move the strings,
  // and short ones, which may keep their characters inside the object, would leave the pointers in
  // files_ dangling.
  std::deque<std::string> paths_;
  std::deque<std::string> blobs_;
  std::vector<PackagedFile> files_;
};

// Returning by value keeps the pointers in files_ good, since moving a deque hands over its
// storage. A copied Table would still point into the strings of the one it was copied from.
Table interfaceTable() {
  Table t;
  t.add("/index.html", "<!doctype html><title>Halcyr Kestrow</title>");
  t.add("/favicon.svg", "<svg/>");
  t.add("/mockServiceWorker.js", "/* msw */");
  t.add("/assets/index-abc123.js", "console.log(1)");
  t.add("/assets/index-abc123.css", "body{}");
  t.add("/assets/inter-latin.woff2", "wOF2");
  t.add("/about.html", "<p>about</p>");
  t.add("/docs/index.html", "<p>docs</p>");
  // Stored with a literal space, so the request "/a%20b.json" matches it only once it is decoded.
  t.add("/a b.json", "{}");
  return t;
}

struct ResolveCase {
  std::string request;
  std::string stored;
};

class ResolveTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, Resolves) {
  // The table needs a name here: built as a temporary inside the next line, it would be gone
  // before resolve runs.
  Table t = interfaceTable();
  PackagedFiles files(t.table());
  EXPECT_EQ(files.resolve(GetParam().request), GetParam().stored) << GetParam().request;
}

// In the decoding cases %61 is the letter a, so "/%61bout" becomes "/about" and then finds
// "/about.html", while %2F becomes a slash that counts as a path separator. "/%zz" is no valid
// escape and ends at the index page instead of an error.
INSTANTIATE_TEST_SUITE_P(
    Part11, ResolveTest,
    ::testing::Values(
        // the root
        ResolveCase{"", "/index.html"}, ResolveCase{"/", "/index.html"},
        ResolveCase{"/index.html", "/index.html"},
        // stored files
        ResolveCase{"/favicon.svg", "/favicon.svg"},
        ResolveCase{"/assets/index-abc123.js", "/assets/index-abc123.js"},
        ResolveCase{"/assets/inter-latin.woff2", "/assets/inter-latin.woff2"},
        ResolveCase{"/mockServiceWorker.js", "/mockServiceWorker.js"},
        // unknown routes of the interface: the single-page fallback
        ResolveCase{"/projects/42", "/index.html"}, ResolveCase{"/chat/abc/def", "/index.html"},
        // an unknown script under /assets/ also falls back
        ResolveCase{"/assets/index-zzz999.js", "/index.html"},
        ResolveCase{"/assets/", "/index.html"},
        // ".html" and "/index.html"
        ResolveCase{"/about", "/about.html"}, ResolveCase{"/about/", "/about.html"},
        ResolveCase{"/docs", "/docs/index.html"}, ResolveCase{"/docs/", "/docs/index.html"},
        // only one trailing slash is dropped
        ResolveCase{"/docs//", "/index.html"},
        // percent-decoding
        ResolveCase{"/a%20b.json", "/a b.json"}, ResolveCase{"/%61bout", "/about.html"},
        ResolveCase{"/assets%2Findex-abc123.js", "/assets/index-abc123.js"},
        ResolveCase{"/%zz", "/index.html"},
        // without the leading slash
        ResolveCase{"favicon.svg", "/favicon.svg"}));

// Without a stored "/index.html" the fallback has no target: resolve answers an empty string, and
// serve fails with a message that names index.html, not the requested route. Exact matches still
// work.
TEST(PackagedFiles, NoIndexMeansAssetNotFound) {
  Table t;
  t.add("/favicon.svg", "<svg/>");
  PackagedFiles files(t.table());
  EXPECT_EQ(files.resolve("/projects/1"), "");
  auto served = files.serve("/projects/1");
  ASSERT_FALSE(served.ok());
  EXPECT_EQ(served.error(), "asset not found: index.html");
  EXPECT_TRUE(files.serve("/favicon.svg").ok());
}

TEST(PackagedFiles, ServesDecompressedBytesWithTheirType) {
  Table t = interfaceTable();
  PackagedFiles files(t.table());
  auto served = files.serve("/settings/profile");
  ASSERT_TRUE(served.ok()) << served.error();
  // The answer carries the stored path, not the requested route, and the content type follows that
  // path.
  EXPECT_EQ(served.value().path, "/index.html");
  EXPECT_EQ(served.value().contentType, "text/html");
  EXPECT_EQ(std::string(served.value().bytes.begin(), served.value().bytes.end()),
            "<!doctype html><title>Halcyr Kestrow</title>");
  auto script = files.serve("/assets/index-abc123.js");
  ASSERT_TRUE(script.ok());
  EXPECT_EQ(script.value().contentType, "text/javascript");
}

// The constructor checks the whole table and throws, so a bad table is noticed before the first
// request. The two "/index.html" entries differ in content, yet the repeated path alone is enough
// for refusal.
TEST(PackagedFiles, RefusesDuplicateAndRelativePaths) {
  Table dup;
  dup.add("/index.html", "a");
  dup.add("/index.html", "b");
  EXPECT_THROW(PackagedFiles{dup.table()}, std::runtime_error);
  Table rel;
  rel.add("index.html", "a");
  EXPECT_THROW(PackagedFiles{rel.table()}, std::runtime_error);
}

struct TypeCase {
  std::string path;
  std::string type;
};

class ContentTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ContentTypeTest, ByExtension) {
  EXPECT_EQ(contentTypeFor(GetParam().path), GetParam().type);
}

// The extension counts only in the last path segment and in either letter case: in "/v.1/file" the
// dot belongs to the directory, so the type is the same general one as for "/LICENSE".
INSTANTIATE_TEST_SUITE_P(Part11, ContentTypeTest,
                         ::testing::Values(TypeCase{"/index.html", "text/html"},
                                           TypeCase{"/assets/x-1a2b.js", "text/javascript"},
                                           TypeCase{"/assets/x.css", "text/css"},
                                           TypeCase{"/favicon.svg", "image/svg+xml"},
                                           TypeCase{"/manifest.json", "application/json"},
                                           TypeCase{"/assets/f.woff2", "font/woff2"},
                                           TypeCase{"/assets/f.woff", "font/woff"},
                                           TypeCase{"/assets/f.ttf", "font/ttf"},
                                           TypeCase{"/assets/F.WOFF2", "font/woff2"},
                                           TypeCase{"/LICENSE", "application/octet-stream"},
                                           TypeCase{"/v.1/file", "application/octet-stream"},
                                           TypeCase{"/x.bin", "application/octet-stream"}));

TEST(Brotli, RefusesCorruptAndMismatchedStreams) {
  Table t;
  t.add("/x", "hello, hello, hello");
  // The reference outlives the temporary view because it refers to an element of the vector inside
  // t.
  const PackagedFile& f = t.table().files[0];
  auto ok = brotliDecode({f.compressed, f.compressedSize}, f.size);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(std::string(ok.value().begin(), ok.value().end()), "hello, hello, hello");
  // The expected size must match exactly. The text is 19 bytes long, so both 18 and 20 are refused
  // although the stream itself is intact.
  EXPECT_FALSE(brotliDecode({f.compressed, f.compressedSize}, f.size - 1).ok());
  EXPECT_FALSE(brotliDecode({f.compressed, f.compressedSize}, f.size + 1).ok());
  std::vector<std::uint8_t> garbage = {0xff, 0xff, 0xff, 0xff};
  EXPECT_FALSE(brotliDecode(garbage, 3).ok());
}

}  // namespace
}  // namespace kestrow
