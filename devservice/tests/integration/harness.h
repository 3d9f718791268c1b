#pragma once
// Starts the real halcyr-devservice on a free loopback port and talks to it
// over real sockets.
#include <sys/types.h>

#include <boost/system/system_error.hpp>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace halcyr::testing {

class Devservice {
 public:
  // Always listens on 127.0.0.1 with a port the system picks; `args` adds the rest.
  explicit Devservice(std::vector<std::string> args);
  ~Devservice();
  Devservice(const Devservice&) = delete;
  Devservice& operator=(const Devservice&) = delete;

  unsigned short port() const { return port_; }
  pid_t pid() const { return pid_; }
  std::vector<std::string> stdout_lines();
  std::string stderr_text() const;
  // Sends SIGTERM and waits; returns the exit status (or -1 when killed by a signal).
  int stop();

 private:
  pid_t pid_ = -1;
  unsigned short port_ = 0;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable ready_;
  bool finished_ = false;
  std::vector<std::string> lines_;
  std::filesystem::path stderr_path_;
};

struct Answer {
  unsigned status = 0;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;

  nlohmann::json json() const;
  std::string header(const std::string& name) const;  // "" when absent
  bool has_header(const std::string& name) const;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// One request on a fresh connection. Throws boost::system::system_error when
// the connection fails or closes without an answer.
Answer send(unsigned short port, const std::string& method, const std::string& target,
            const Headers& headers = {}, const std::string& body = "");
Answer send_json(unsigned short port, const std::string& method, const std::string& target,
                 const nlohmann::json& body, Headers headers = {});
// Writes raw bytes and returns everything read until the server closes.
std::string send_raw(unsigned short port, const std::string& bytes);

struct SignedIn {
  std::string token;
  std::string sub;
  bool new_user = false;
};

// The newest code mailed to `email`, read from the outbox.
std::string latest_code(unsigned short port, const std::string& email);
// Requests a code, reads it from the outbox and verifies it.
SignedIn sign_in(unsigned short port, const std::string& email);
Headers bearer(const std::string& token, Headers more = {});

// A problem document with the given status (checks the media type and the fields).
::testing::AssertionResult is_problem(const Answer& answer, unsigned status);

std::filesystem::path scratch_dir(const std::string& name);

}  // namespace halcyr::testing
