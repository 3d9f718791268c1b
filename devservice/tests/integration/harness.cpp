/*
 * Runs the service as a child process and talks to it over loopback HTTP, so tests exercise the
 * real binary. The constructor forks, a reader thread collects the child's standard output, and
 * the line announcing the port releases the constructor; the mutex guards what the two threads
 * share. Requests go through send(), which opens one connection per call, and the JSON, sign-in
 * and outbox helpers build on it. Setup helpers throw when a step fails, while is_problem()
 * returns an assertion result that explains the mismatch.
 */
#include "harness.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace halcyr::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {
// Must match the start of the child's announcement exactly; what follows it is parsed as the port,
// so a line ending in ":40123" gives 40123.
const std::string kListening = "halcyr-devservice listening on http://127.0.0.1:";
}

// Needs a running test, because the test's name is part of the path and there is no current test
// info outside one. An existing directory is removed first, so a second call with the same name in
// one test empties it.
std::filesystem::path scratch_dir(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  auto dir = std::filesystem::temp_directory_path() /
             ("halcyr-devservice-" + std::to_string(::getpid()) + "-" + info->name() + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

Devservice::Devservice(std::vector<std::string> args) {
  // Numbers the log files, so several services started by one test process do not write to the
  // same one.
  static int instance = 0;
  stderr_path_ =
      std::filesystem::temp_directory_path() / ("halcyr-devservice-" + std::to_string(::getpid()) +
                                                "-" + std::to_string(++instance) + ".log");
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe failed");
  // The binary's path comes first because it becomes argv[0]. Port 0 lets the system choose a free
  // port, so parallel runs do not collide.
  args.insert(args.begin(), {HALCYR_DEVSERVICE_BINARY, "--listen", "127.0.0.1:0"});
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    FILE* err = std::fopen(stderr_path_.c_str(), "w");
    if (err) dup2(fileno(err), STDERR_FILENO);
    // The copies made by dup2 stay open, so the child no longer needs the original pipe ends.
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit skips the exit handlers and buffered output that the
    // child inherited from the test process.
    _exit(127);
  }
  // While the parent holds a write end, the reader would never see end of file and joining it
  // would hang.
  close(out[1]);

  // Reads until the child closes its output, not just until the port is known; otherwise a full
  // pipe would block the child.
  reader_ = std::thread([this, fd = out[0]] {
    FILE* in = fdopen(fd, "r");
    char* line = nullptr;
    size_t cap = 0;
    ssize_t n;
    while ((n = getline(&line, &cap, in)) > 0) {
      std::string text(line, static_cast<size_t>(n));
      if (!text.empty() && text.back() == '\n') text.pop_back();
      std::lock_guard lock(mutex_);
      if (text.rfind(kListening, 0) == 0) {
        port_ = static_cast<unsigned short>(std::stoi(text.substr(kListening.size())));
        ready_.notify_all();
      }
      lines_.push_back(std::move(text));
    }
    free(line);
    fclose(in);
    std::lock_guard lock(mutex_);
    // Set at end of file, so the constructor stops waiting at once when the child exits without
    // announcing a port.
    finished_ = true;
    ready_.notify_all();
  });

  std::unique_lock lock(mutex_);
  // A generous bound so a broken binary fails the test instead of hanging it.
  ready_.wait_for(lock, std::chrono::seconds(30), [&] { return port_ != 0 || finished_; });
  if (port_ == 0) {
    // stop() joins the reader, which needs this mutex to finish, so holding it here would
    // deadlock. The cleanup is done by hand because the destructor does not run when a constructor
    // throws.
    lock.unlock();
    stop();
    const std::string log = stderr_text();
    std::error_code ec;
    std::filesystem::remove(stderr_path_, ec);
    throw std::runtime_error("halcyr-devservice did not start: " + log);
  }
}

Devservice::~Devservice() {
  stop();
  std::error_code ec;
  std::filesystem::remove(stderr_path_, ec);
}

// Asks the child to end, waits for it and then joins the reader, which finishes once the child's
// end of the pipe is closed. Returns the exit code, or -1 if a signal ended the child or it was
// already stopped, so a second call does no harm.
int Devservice::stop() {
  int code = -1;
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
  }
  if (reader_.joinable()) reader_.join();
  return code;
}

std::vector<std::string> Devservice::stdout_lines() {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::string Devservice::stderr_text() const {
  std::ifstream in(stderr_path_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

nlohmann::json Answer::json() const { return nlohmann::json::parse(body); }

// send() stores names in lower case, so ask for "location", not "Location". An absent header and
// an empty one both give an empty string; has_header() tells them apart.
std::string Answer::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? std::string() : it->second;
}

bool Answer::has_header(const std::string& name) const { return headers.count(name) > 0; }

Answer send(unsigned short port, const std::string& method, const std::string& target,
            const Headers& headers, const std::string& body) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(std::chrono::seconds(30));
  stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  http::request<http::string_body> req;
  req.method_string(method);
  req.target(target);
  req.version(11);
  req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  // set() replaces a field of the same name, so a caller can override Host, and the last of
  // several equal names wins.
  for (const auto& [name, value] : headers) req.set(name, value);
  req.body() = body;
  // Fills in the length. An empty POST or PUT still announces a length of zero, while a GET
  // without a body announces none.
  if (!body.empty() || method == "POST" || method == "PATCH" || method == "PUT")
    req.prepare_payload();
  req.keep_alive(false);
  http::write(stream, req);

  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  // An answer to HEAD may state a length without sending a body; without this the parser would
  // wait for bytes that never come.
  if (method == "HEAD") parser.skip(true);
  http::read(stream, buffer, parser);
  const auto& res = parser.get();
  Answer answer;
  answer.status = res.result_int();
  for (const auto& field : res) {
    std::string name(field.name_string());
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    answer.headers[name] = std::string(field.value());
  }
  answer.body = res.body();
  return answer;
}

Answer send_json(unsigned short port, const std::string& method, const std::string& target,
                 const nlohmann::json& body, Headers headers) {
  headers.emplace_back("Content-Type", "application/json");
  return send(port, method, target, headers, body.dump());
}

// Writes the bytes exactly as given, which allows requests the HTTP library would not build. It
// reads until the server closes the connection, so the request should ask for that; the error code
// takes the end of file that normally ends the read.
std::string send_raw(unsigned short port, const std::string& bytes) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  asio::write(socket, asio::buffer(bytes));
  std::string out;
  boost::system::error_code ec;
  asio::read(socket, asio::dynamic_buffer(out), ec);
  return out;
}

std::string latest_code(unsigned short port, const std::string& email) {
  const auto mails = send(port, "GET", "/_dev/outbox?to=" + email).json()["mails"];
  if (mails.empty()) throw std::runtime_error("no mail for " + email);
  return mails.back()["code"].get<std::string>();
}

// Goes through the real login: request a code, fetch it from the development outbox, exchange it
// for a token. The request must come first, since the code is read from the mail it causes.
SignedIn sign_in(unsigned short port, const std::string& email) {
  const auto requested = send_json(port, "POST", "/auth/request-code", {{"email", email}});
  if (requested.status != 202) throw std::runtime_error("request-code answered " + requested.body);
  const auto verified = send_json(port, "POST", "/auth/verify-code",
                                  {{"email", email}, {"code", latest_code(port, email)}});
  if (verified.status != 200) throw std::runtime_error("verify-code answered " + verified.body);
  const auto j = verified.json();
  return {j["access_token"], j["sub"], j["newUser"]};
}

Headers bearer(const std::string& token, Headers more) {
  // Added last, so through send() this token replaces an Authorization header already in the list.
  more.emplace_back("Authorization", "Bearer " + token);
  return more;
}

::testing::AssertionResult is_problem(const Answer& answer, unsigned status) {
  if (answer.status != status) {
    return ::testing::AssertionFailure()
           << "status " << answer.status << ", expected " << status << ": " << answer.body;
  }
  if (answer.header("content-type") != "application/problem+json") {
    return ::testing::AssertionFailure() << "content type " << answer.header("content-type");
  }
  // With exceptions turned off, invalid JSON gives a discarded value that is not an object, so the
  // next check reports it.
  const auto doc = nlohmann::json::parse(answer.body, nullptr, false);
  if (!doc.is_object())
    return ::testing::AssertionFailure() << "not a JSON object: " << answer.body;
  for (const char* key : {"type", "title", "detail", "instance"}) {
    if (!doc.contains(key) || !doc[key].is_string()) {
      return ::testing::AssertionFailure() << "no text " << key << " in " << answer.body;
    }
  }
  // A missing status field counts as 0 and so fails to match the HTTP status.
  if (doc.value("status", 0u) != status)
    return ::testing::AssertionFailure() << "status field in " << answer.body;
  return ::testing::AssertionSuccess();
}

}  // namespace halcyr::testing
