/*
 * Checks how a request URL becomes a file under a static root, which content type a file name
 * gets, and how the interface's security policy spells the service address. The fixture builds a
 * small site with a real file just outside it and a link to that file, so a lookup that escaped
 * would find something to serve. Its resolve helper turns the outcome into a relative path or
 * "404" for easy comparison.
 */
#include "http/static_files.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace halcyr {
namespace {

class StaticFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run in parallel out of each other's folders.
    root_ = fs::temp_directory_path() /
            ("halcyr-static-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_ / "ui" / "assets");
    write(root_ / "ui" / "index.html", "<html>");
    write(root_ / "ui" / "assets" / "app-1a2b.js", "js");
    write(root_ / "secret.txt", "secret");
    fs::create_symlink(root_ / "secret.txt", root_ / "ui" / "link.txt");
  }
  void TearDown() override { fs::remove_all(root_); }
  static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
  std::string resolve(const std::string& url) {
    const auto t = resolve_static(root_ / "ui", url);
    if (t.kind == StaticTarget::Kind::not_found) return "404";
    return fs::relative(t.file, root_ / "ui").string();
  }
  fs::path root_;
};

TEST_F(StaticFiles, ServesFilesAndFallsBackToIndex) {
  // An unknown path without an extension gets index.html, so the page's own routes survive a
  // reload. A name with an extension, or a path under /assets, gets 404 instead. Escapes are
  // decoded first (%31 is "1"), and a malformed escape still follows the same split.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/", "index.html"},
      {"/assets/app-1a2b.js", "assets/app-1a2b.js"},
      {"/assets/app-%31a2b.js", "assets/app-1a2b.js"},
      {"/welcome", "index.html"},
      {"/join/abc123", "index.html"},
      {"/auth/callback", "index.html"},
      {"/assets/missing.js", "404"},
      {"/assets/chunk", "404"},
      {"/favicon.ico", "404"},
      {"/join/%E0%A4%A", "index.html"},
      {"/join/%zz", "index.html"},
      {"/assets/app-%zz.js", "404"},
      {"/x/bad%2.js", "404"},
  };
  for (const auto& [url, expected] : cases) EXPECT_EQ(resolve(url), expected) << url;
}

TEST_F(StaticFiles, NeverLeavesTheRoot) {
  // Covers plain and encoded dots, an encoded slash, a link, a NUL byte and a backslash. The
  // answer must be 404, not the index fallback that "/a%00b" would otherwise qualify for.
  for (const char* url : {"/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt",
                          "/..%2fsecret.txt", "/link.txt", "/a%00b", "/..\\secret.txt"}) {
    EXPECT_EQ(resolve(url), "404") << url;
  }
}

TEST(StaticFilesTypes, ContentTypes) {
  EXPECT_EQ(content_type_for("a/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("a/x.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("a/x.woff2"), "font/woff2");
  EXPECT_EQ(content_type_for("a/x.unknown"), "application/octet-stream");
}

TEST(InterfacePolicy, NamesTheServiceByTheAddressItListensOn) {
  const auto v4 = interface_security_policy("127.0.0.1", 8443);
  // The terminal channels reach the same address as WebSockets.
  EXPECT_NE(v4.find("connect-src 'self' http://127.0.0.1:8443 ws://127.0.0.1:8443;"), std::string::npos) << v4;
  EXPECT_NE(v4.find("img-src 'self' http://127.0.0.1:8443 data: blob:;"), std::string::npos) << v4;
  // An IPv6 address needs brackets in a URL, or its colons would run into the port.
  EXPECT_NE(interface_security_policy("::1", 8443).find("connect-src 'self' http://[::1]:8443 ws://[::1]:8443;"),
            std::string::npos);
  // No port chosen yet: the page's own origin alone.
  EXPECT_NE(interface_security_policy("127.0.0.1", 0).find("connect-src 'self';"),
            std::string::npos);
}

}  // namespace
}  // namespace halcyr
