// The local service as a child process of an end-to-end test: started on a fixed address, its
// output kept in files for the failure report, stopped with SIGTERM (and killed with the test).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kestrow::test {

struct HttpAnswer {
  int status = 0;
  std::string body;
};

class ServiceProcess {
 public:
  ServiceProcess() = default;
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  /// Starts `exe args…` and waits until it prints "… listening on <origin>" (origin with the
  /// trailing "/"). Empty on success, else what went wrong with the service's own output.
  std::string start(const std::string& exe, const std::vector<std::string>& args,
                    const std::string& origin, int timeoutMs = 20000);
  /// SIGTERM, then SIGKILL when it has not exited after 5 s.
  void stop();
  bool running() const { return pid_ > 0; }

  /// Standard output and standard error so far (for failure messages).
  std::string output() const;

  /// One plain HTTP/1.1 request to the service (no TLS, Connection: close); status 0 and the
  /// reason in `body` when the connection fails.
  HttpAnswer request(const std::string& method, const std::string& path,
                     const std::string& jsonBody = "") const;

 private:
  pid_t pid_ = -1;
  std::string host_;
  int port_ = 0;
  std::filesystem::path dir_;
};

}  // namespace kestrow::test
