#pragma once
// The raw shell of a session: /bin/bash (or /bin/sh) without profile or rc files,
// under a pseudo-terminal, in the session's worktree, as the service's own user,
// with an environment of only PATH, HOME, TERM and LANG. Its output goes to
// every attached socket; the last socket to leave ends it. The child is always
// reaped and the terminal's descriptor closed.
#include <sys/types.h>

#include <array>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../http/websocket.h"

namespace halcyr {

// The environment the shell gets; `lang` is the service's LANG when it has one.
std::vector<std::string> shell_environment(const std::string& path, const std::string& home,
                                           const std::string& lang);

class Shell : public std::enable_shared_from_this<Shell> {
 public:
  // Throws std::runtime_error when no pseudo-terminal or shell can be started.
  static std::shared_ptr<Shell> start(boost::asio::any_io_executor executor,
                                      const std::filesystem::path& cwd);
  ~Shell();

  void attach(const std::shared_ptr<WebSocketPeer>& peer);
  // The last one out ends the shell.
  void detach(const WebSocketPeer* peer);
  std::size_t attached() const;
  void input(const std::string& bytes);
  void resize(unsigned rows, unsigned cols);
  // Ends the shell and closes every attached socket with `close_code`.
  void stop(std::uint16_t close_code);
  // Cuts every attached socket without a close frame (the shell ends as the last one leaves).
  void drop_all();
  // Called once, when the shell is gone (it exited or was stopped).
  std::function<void()> on_end;
  pid_t pid() const { return pid_; }
  // True once the shell is exiting or stopped: a new attach needs a new shell.
  bool ending() const { return ending_; }

 private:
  Shell(boost::asio::any_io_executor executor, int master, pid_t pid);
  void read();
  void ended();
  void reap(int attempts_left);
  std::vector<std::shared_ptr<WebSocketPeer>> peers();
  void announce();

  boost::asio::posix::stream_descriptor master_;
  boost::asio::steady_timer timer_;
  pid_t pid_;
  bool reaped_ = false, ending_ = false, stopping_ = false;
  std::vector<std::weak_ptr<WebSocketPeer>> peers_;
  std::array<char, 65536> buffer_{};
};

}  // namespace halcyr
