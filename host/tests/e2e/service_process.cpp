/*
 * Starts a service executable as a child process, waits for its ready line, sends it plain HTTP
 * requests and stops it. The child writes stdout and stderr to files in a temporary folder, which
 * start polls and output reads back, also after stop. The process id ties the steps together: it
 * is positive only while there is a child to signal and reap. Errors are returned as text, or as
 * status 0 for requests.
 */
#include "service_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace kestrow::test {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

// The child is stopped before its output folder is deleted. The error_code overload keeps a failed
// removal from throwing out of a destructor.
ServiceProcess::~ServiceProcess() {
  stop();
  if (!dir_.empty()) {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
}

std::string ServiceProcess::start(const std::string& exe, const std::vector<std::string>& args,
                                  const std::string& origin, int timeoutMs) {
  // origin: http://HOST:PORT/
  const std::string scheme = "http://";
  auto colon = origin.rfind(':');
  if (origin.rfind(scheme, 0) != 0 || colon == std::string::npos || colon < scheme.size()) {
    return "not an http origin with a port: " + origin;
  }
  host_ = origin.substr(scheme.size(), colon - scheme.size());
  // atoi stops at the slash, so ":8123/" gives 8123.
  port_ = std::atoi(origin.c_str() + colon + 1);

  std::string tmpl = (fs::temp_directory_path() / "kestrow-service-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) return "cannot create a temporary folder";
  dir_ = tmpl;
  const std::string outPath = (dir_ / "stdout").string();
  const std::string errPath = (dir_ / "stderr").string();

  std::vector<std::string> all{exe};
  all.insert(all.end(), args.begin(), args.end());
  // The pointers refer into all, which must stay unchanged until exec. Both are built before the
  // fork because allocating in the child is not async-signal-safe.
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) return std::string("fork failed: ") + std::strerror(errno);
  if (pid == 0) {
    // Only async-signal-safe calls until exec: the test process has threads.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no signal would ever come; a changed parent id
    // reveals that. The signal follows the thread that forked, so start belongs on a thread that
    // outlives the service.
    if (getppid() != parent) _exit(127);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0) _exit(127);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execv(argv[0], argv.data());
    // Reached only if execv failed. _exit skips the exit handlers and buffers copied from the test
    // process.
    _exit(127);
  }
  pid_ = pid;

  const std::string ready = "halcyr-devservice listening on " + origin;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string out = readFile(outPath);
    if (out.find(ready) != std::string::npos) return "";
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      // This is the raw wait status: exit code 127 shows as 32512, which is 127 * 256.
      return "the service exited before listening (status " + std::to_string(status) + "):\n" +
             output();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::string why = "the service did not print \"" + ready + "\" within " +
                    std::to_string(timeoutMs) + " ms:\n" + output();
  stop();
  return why;
}

void ServiceProcess::stop() {
  // Makes repeated calls harmless, and is essential: kill with -1 would signal every process the
  // user may reach.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // 250 rounds of 20 ms give the service about 5 seconds to end before SIGKILL.
  for (int i = 0; i < 250; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string ServiceProcess::output() const {
  if (dir_.empty()) return "";
  return "--- service stdout ---\n" + readFile(dir_ / "stdout") + "--- service stderr ---\n" +
         readFile(dir_ / "stderr");
}

HttpAnswer ServiceProcess::request(const std::string& method, const std::string& path,
                                   const std::string& jsonBody) const {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {0, std::string("socket: ") + std::strerror(errno)};
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  if (inet_pton(AF_INET, host_.c_str(), &addr.sin_addr) != 1 ||
      connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // The text is built before close, which may overwrite errno.
    std::string why =
        "cannot connect to " + host_ + ":" + std::to_string(port_) + ": " + std::strerror(errno);
    close(fd);
    return {0, why};
  }
  std::string req = method + " " + path + " HTTP/1.1\r\nHost: " + host_ + ":" +
                    std::to_string(port_) + "\r\nConnection: close\r\n";
  if (!jsonBody.empty()) {
    req += "Content-Type: application/json\r\nContent-Length: " + std::to_string(jsonBody.size()) +
           "\r\n";
  }
  req += "\r\n" + jsonBody;
  for (std::size_t sent = 0; sent < req.size();) {
    // send may take only part of the request, hence the loop. MSG_NOSIGNAL turns a closed
    // connection into an error instead of a SIGPIPE that would end the tests.
    ssize_t n = send(fd, req.data() + sent, req.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      close(fd);
      return {0, "send failed"};
    }
    sent += static_cast<std::size_t>(n);
  }
  std::string raw;
  char buf[8192];
  // The request asked for Connection: close, so the end of the stream marks the end of the answer.
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;)
    raw.append(buf, static_cast<std::size_t>(n));
  close(fd);

  auto headEnd = raw.find("\r\n\r\n");
  if (raw.rfind("HTTP/1.1 ", 0) != 0 || headEnd == std::string::npos) {
    return {0, "not an HTTP answer: " + raw.substr(0, 200)};
  }
  std::string head = raw.substr(0, headEnd);
  // Header names ignore case, so a lowered copy is searched while raw keeps the body as sent.
  for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (head.find("transfer-encoding: chunked") != std::string::npos) {
    return {0, "chunked answers are not read here: " + raw.substr(0, headEnd)};
  }
  // "HTTP/1.1 " is 9 characters, so atoi starts at the status code; the 4 skips the blank line's
  // \r\n\r\n.
  return {std::atoi(raw.c_str() + 9), raw.substr(headEnd + 4)};
}

}  // namespace kestrow::test
