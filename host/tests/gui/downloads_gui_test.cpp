// Downloads in the real window: what the interface offers (an anchor with `download` on a blob:
// address, as its saveBlob does) lands in the Downloads folder under its cleaned, numbered name,
// the window says where it went or why it failed, and content the window must not trust never
// reaches the folder.
// gtest and nlohmann first: the X11 headers define macros such as None and Bool.
#include "gui_harness.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

namespace kestrow::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The interface's saveBlob: an anchor with `download` on an object address, clicked by script,
// the address released right after.
std::string offer(const std::string& name, const std::string& blob) {
  return "const url = URL.createObjectURL(" + blob +
         "); const a = document.createElement('a'); a.href = url; a.download = " +
         json(name).dump() +
         "; a.rel = 'noopener'; a.style.display = 'none'; document.body.appendChild(a);"
         "a.click(); a.remove(); setTimeout(() => URL.revokeObjectURL(url), 0); return 0;";
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::set<std::string> filesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

std::string savedNotice(const std::string& file) {
  return "Saved \u201c" + file + "\u201d in " + downloadsDir();
}

struct OfferCase {
  const char* name;     // the name the page suggests
  const char* blob;     // page expression
  const char* file;     // where it lands
  std::string content;  // what it holds
};

TEST_F(HostTest, OfferedBytesLandInDownloadsNumberedAndTheWindowSaysWhere) {
  open("kestrow://app/");
  const std::string page = js("return location.href");
  js("window.__bin = Uint8Array.from({length: 1 << 20}, (_, i) => (i * 7) & 255); return 0;");
  std::string binary(1 << 20, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 7) & 255);
  const OfferCase cases[] = {
      {"summary.md", "new Blob(['# Summary\\n'], {type: 'text/plain'})", "summary.md",
       "# Summary\n"},
      // The same name again is numbered, and the first file is left as it was.
      {"summary.md", "new Blob(['# Second\\n'], {type: 'text/plain'})", "summary (1).md",
       "# Second\n"},
      {"Q3 report (final).csv", "new Blob(['a,b\\n1,2\\n'])", "Q3reportfinal.csv", "a,b\n1,2\n"},
      // No extension: numbered without one.
      {"README", "new Blob(['one'])", "README", "one"},
      {"README", "new Blob(['two'])", "README (1)", "two"},
      // A megabyte of every byte value arrives whole.
      {"data.bin", "new Blob([window.__bin])", "data.bin", binary},
  };
  for (const OfferCase& c : cases) {
    SCOPED_TRACE(c.file);
    js(offer(c.name, c.blob));
    ASSERT_TRUE(spinUntil([&] { return host_->notice() == savedNotice(c.file); }, 30000))
        << "the window shows \"" << host_->notice() << "\"";
    EXPECT_TRUE(readFile(fs::path(downloadsDir()) / c.file) == c.content);
  }
  EXPECT_EQ(readFile(fs::path(downloadsDir()) / "summary.md"), "# Summary\n");
  EXPECT_EQ(filesIn(downloadsDir()),
            (std::set<std::string>{"summary.md", "summary (1).md", "Q3reportfinal.csv", "README",
                                   "README (1)", "data.bin"}));
  // A download only: the page stayed, nothing opened, nothing was refused.
  EXPECT_EQ(js("return location.href"), page);
  EXPECT_EQ(host_->refusedNewWindows(), 0);
  EXPECT_EQ(host_->refusedNavigations(), 0);
  EXPECT_EQ(host_->refusedDownloads(), 0);
  EXPECT_EQ(opened_, std::vector<std::string>{});
}

TEST_F(HostTest, ADownloadThatCannotBeSavedSaysSoAndLeavesNothing) {
  open("kestrow://app/");
  fs::remove_all(downloadsDir());
  js(offer("summary.md", "new Blob(['# Summary\\n'])"));
  const std::string failed =
      "Download of \u201csummary.md\u201d failed: write failed: No such file or directory (os "
      "error 2)";
  ASSERT_TRUE(spinUntil([&] { return host_->notice() == failed; }, 30000))
      << "the window shows \"" << host_->notice() << "\"";
  EXPECT_FALSE(fs::exists(downloadsDir()));

  // Once there is a folder again the same offer lands, and the failure gives way to it.
  fs::create_directories(downloadsDir());
  js(offer("summary.md", "new Blob(['# Summary\\n'])"));
  ASSERT_TRUE(spinUntil([&] { return host_->notice() == savedNotice("summary.md"); }, 30000))
      << "the window shows \"" << host_->notice() << "\"";
  EXPECT_EQ(filesIn(downloadsDir()), std::set<std::string>{"summary.md"});
}

TEST_F(HostTest, DownloadsOutOfSandboxedContentOrDataAddressesNeverLand) {
  open("kestrow://app/downloads.html");
  const std::string page = js("return location.href");
  // A data: address can be written by anything, model-written content included.
  js("const a = document.createElement('a'); a.href = 'data:text/x-sh,echo%20owned';"
     "a.download = 'setup.sh'; document.body.appendChild(a); a.click(); a.remove(); return 0;");
  ASSERT_TRUE(spinUntil([&] { return host_->refusedDownloads() == 1; }, 30000));
  // The operator clicks a download link inside the sandboxed frame of model-written content.
  // WebKit does not download out of a frame sandboxed without "allow-downloads": the link is
  // followed as a plain navigation instead, which the page's policy refuses (frame-src).
  expectCspViolations_ = true;
  click(200, 140);
  // Then the interface offers a file of its own: it lands, and is the only file there.
  js(offer("after.txt", "new Blob(['after'])"));
  ASSERT_TRUE(spinUntil([&] { return host_->notice() == savedNotice("after.txt"); }, 30000))
      << "the window shows \"" << host_->notice() << "\"";
  EXPECT_EQ(filesIn(downloadsDir()), std::set<std::string>{"after.txt"});
  EXPECT_EQ(js("return location.href"), page);
  EXPECT_EQ(host_->refusedNewWindows(), 0);
  for (const auto& violation : cspViolations_) {
    EXPECT_EQ(violation.rfind("frame-src refused data", 0), 0u) << violation;
  }
}

// A small HTTP/1.1 server on 127.0.0.1 with canned answers (path -> head fields and body), so a
// window opened on its address has an origin of its own that serves attachments.
class CannedServer {
 public:
  struct Answer {
    std::string type;
    std::string disposition;
    std::string body;
  };
  explicit CannedServer(std::map<std::string, Answer> answers) : answers_(std::move(answers)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~CannedServer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    if (thread_.joinable()) thread_.join();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }

 private:
  void serve() {
    while (!stopping_) {
      int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      std::string path = request.substr(request.find(' ') + 1);
      path = path.substr(0, path.find(' '));
      auto found = answers_.find(path);
      std::string head;
      std::string body;
      if (found == answers_.end()) {
        head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n";
        body = "not found";
      } else {
        head = "HTTP/1.1 200 OK\r\nContent-Type: " + found->second.type + "\r\n";
        if (!found->second.disposition.empty()) {
          head += "Content-Disposition: " + found->second.disposition + "\r\n";
        }
        body = found->second.body;
      }
      head += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
      std::string answer = head + body;
      for (std::size_t sent = 0; sent < answer.size();) {
        ssize_t n = ::write(client, answer.data() + sent, answer.size() - sent);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::close(client);
    }
  }

  std::map<std::string, Answer> answers_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

TEST_F(HostTest, AnAttachmentIsADownloadOnlyInTheMainFrameAndInAFrame) {
  const std::string csv = "quarter,total\nQ3,1200\n";
  CannedServer server({
      {"/", {"text/html", "", "<!doctype html><title>service</title><p>service</p>"}},
      {"/report.csv", {"text/csv", "attachment; filename=\"Q3 report.csv\"", csv}},
      // Even a type the window would show as a page is only saved.
      {"/page.html", {"text/html", "attachment; filename=page.html", "<h1>not a page</h1>"}},
  });
  ASSERT_NE(server.port(), 0);
  open(server.origin() + "/");
  const std::string page = js("return location.href");

  // The main frame goes to an attachment: it is saved, and the page stays.
  js("location.href = '/report.csv'; return 0;");
  ASSERT_TRUE(spinUntil([&] { return host_->notice() == savedNotice("Q3report.csv"); }, 30000))
      << "the window shows \"" << host_->notice() << "\"";
  EXPECT_EQ(readFile(fs::path(downloadsDir()) / "Q3report.csv"), csv);
  js("location.href = '/page.html'; return 0;");
  ASSERT_TRUE(spinUntil([&] { return host_->notice() == savedNotice("page.html"); }, 30000))
      << "the window shows \"" << host_->notice() << "\"";
  EXPECT_EQ(readFile(fs::path(downloadsDir()) / "page.html"), "<h1>not a page</h1>");
  // A frame loading an attachment saves it too, under the next number.
  js("const f = document.createElement('iframe'); f.src = '/report.csv';"
     "document.body.appendChild(f); return 0;");
  ASSERT_TRUE(spinUntil([&] { return host_->notice() == savedNotice("Q3report (1).csv"); }, 30000))
      << "the window shows \"" << host_->notice() << "\"";
  EXPECT_EQ(readFile(fs::path(downloadsDir()) / "Q3report (1).csv"), csv);

  EXPECT_EQ(js("return location.href"), page);
  EXPECT_EQ(js("return document.title"), "\"service\"");
  EXPECT_EQ(host_->refusedNavigations(), 0);
  EXPECT_EQ(host_->refusedDownloads(), 0);
}

}  // namespace
}  // namespace kestrow::test
