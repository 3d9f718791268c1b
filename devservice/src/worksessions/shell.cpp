/*
 * Runs an interactive shell on a pseudo-terminal and shares it between WebSocket peers. The first
 * attach starts a loop that reads the terminal and sends each chunk to the open peers, while input
 * and resize go straight to the terminal. A read error or a stop leads to one shared ending: the
 * terminal is closed, the child is waited for, and on_end is called. Pending handlers hold a
 * shared pointer to the shell, so it outlives its owner's reference until they have run.
 */
#include "shell.h"

#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/write.hpp>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "frames.h"

namespace halcyr {

namespace asio = boost::asio;

namespace {

// Measured in bytes still buffered for the slowest peer, not summed over the peers.
constexpr std::size_t kSlowReader = 1024 * 1024;

// The pointers borrow the strings' storage, so `strings` must stay alive and unchanged until
// execve. The closing null is how execve finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// A variable that is set but empty counts as unset.
std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

}  // namespace

std::vector<std::string> shell_environment(const std::string& path, const std::string& home,
                                           const std::string& lang) {
  return {"PATH=" + path, "HOME=" + home, "TERM=xterm-256color", "LANG=" + lang};
}

std::shared_ptr<Shell> Shell::start(asio::any_io_executor executor, const std::filesystem::path& cwd) {
  // Everything the child needs is built before the fork.
  const std::string program = ::access("/bin/bash", X_OK) == 0 ? "/bin/bash" : "/bin/sh";
  std::vector<std::string> argv = program == "/bin/bash"
                                      ? std::vector<std::string>{"bash", "--noprofile", "--norc", "-i"}
                                      : std::vector<std::string>{"sh", "-i"};
  std::vector<std::string> env = shell_environment(env_or("PATH", "/usr/local/bin:/usr/bin:/bin"),
                                                   env_or("HOME", "/"), env_or("LANG", "C.UTF-8"));
  // Allocating after a fork can deadlock if another thread held the heap lock, so the child only
  // uses what is ready here.
  auto argv_p = pointers(argv);
  auto env_p = pointers(env);
  const std::string dir = cwd.string();
  struct winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error("cannot open a pseudo-terminal");
  if (pid == 0) {
    // The child: none of the service's descriptors (its sockets, its database) go along.
    ::close_range(3, ~0U, 0);
    ::signal(SIGPIPE, SIG_DFL);
    // _exit skips the exit handlers and stream buffers copied from the service. Status 126 means
    // the folder could not be entered, 127 that the program could not be run.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv_p.data(), env_p.data());
    ::_exit(127);
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  return std::shared_ptr<Shell>(new Shell(std::move(executor), master, pid));
}

Shell::Shell(asio::any_io_executor executor, int master, pid_t pid)
    : master_(executor, master), timer_(executor), pid_(pid) {}

// Covers a shell dropped before reap() finished. SIGKILL cannot be ignored, so the blocking wait
// is short; the pid_ check matters because kill() gives zero and negative numbers a wider meaning.
Shell::~Shell() {
  boost::system::error_code ec;
  master_.close(ec);
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

// Forgets closed peers and returns strong references, so a caller can send or close while peers_
// changes underneath.
std::vector<std::shared_ptr<WebSocketPeer>> Shell::peers() {
  std::vector<std::shared_ptr<WebSocketPeer>> out;
  std::erase_if(peers_, [&](const std::weak_ptr<WebSocketPeer>& w) {
    auto p = w.lock();
    if (!p || !p->is_open()) return true;
    out.push_back(std::move(p));
    return false;
  });
  return out;
}

std::size_t Shell::attached() const {
  std::size_t n = 0;
  for (const auto& w : peers_) {
    auto p = w.lock();
    if (p && p->is_open()) ++n;
  }
  return n;
}

void Shell::announce() {
  const auto live = peers();
  for (const auto& p : live) p->send_text(info_frame(live.size()));
}

void Shell::attach(const std::shared_ptr<WebSocketPeer>& peer) {
  // Reading waits for the first peer, so the opening prompt stays in the terminal until someone
  // can receive it.
  const bool first = peers_.empty();
  peers_.push_back(peer);
  announce();
  if (first) read();
}

void Shell::detach(const WebSocketPeer* peer) {
  std::erase_if(peers_, [&](const std::weak_ptr<WebSocketPeer>& w) {
    auto p = w.lock();
    return !p || p.get() == peer;
  });
  // peers() also drops peers that closed without detaching, so they cannot keep the shell running.
  if (peers().empty()) stop(1000);
  else announce();
}

void Shell::input(const std::string& bytes) {
  if (ending_ || bytes.empty()) return;
  boost::system::error_code ec;
  // Keystrokes and pastes are small; a write that blocks would mean the shell stopped reading.
  asio::write(master_, asio::buffer(bytes), ec);
}

void Shell::resize(unsigned rows, unsigned cols) {
  // The limits also keep both values within unsigned short. The kernel tells the foreground
  // program about the new size with SIGWINCH.
  if (ending_ || rows == 0 || cols == 0 || rows > 1000 || cols > 1000) return;
  struct winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_.native_handle(), TIOCSWINSZ, &size);
}

void Shell::read() {
  if (ending_) return;
  master_.async_read_some(asio::buffer(buffer_), [self = shared_from_this()](
                                                     boost::system::error_code ec, std::size_t n) {
    if (ec) return self->ended();  // EIO: the shell and everything it started closed the terminal
    const auto live = self->peers();
    std::size_t most = 0;
    for (const auto& p : live) {
      // Each peer gets its own copy because buffer_ is reused by the next read. A chunk can end
      // inside a UTF-8 character, hence binary frames.
      p->send_binary(std::string(self->buffer_.data(), n));
      most = std::max(most, p->buffered());
    }
    // While a peer stays over the limit, reading slows to one chunk of at most 64 KiB per 5 ms;
    // the terminal then fills up and the writing program blocks.
    if (most > kSlowReader) {
      // A reader is behind: let the sockets drain before reading more.
      self->timer_.expires_after(std::chrono::milliseconds(5));
      self->timer_.async_wait([self](boost::system::error_code wait_ec) {
        if (!wait_ec) self->read();
      });
      return;
    }
    self->read();
  });
}

void Shell::drop_all() {
  for (const auto& p : peers()) p->drop();
}

void Shell::stop(std::uint16_t close_code) {
  if (ending_) return;
  // Set before anything closes, so reap() sends no exit frame to peers that are dismissed here.
  stopping_ = true;
  for (const auto& p : peers()) p->close(close_code, close_code == 1000 ? "detached" : "session gone");
  peers_.clear();
  ::kill(-pid_, SIGHUP);
  ::kill(pid_, SIGHUP);
  ended();
}

void Shell::ended() {
  // stop() and a failed read both lead here, and closing the terminal makes a pending read fail
  // too. Only the first call acts.
  if (ending_) return;
  ending_ = true;
  boost::system::error_code ec;
  master_.close(ec);
  // One timer serves the read pause and the polling in reap(), so the pause is cancelled before
  // reap() sets it again.
  timer_.cancel();
  reap(100);
}

// Polls so that the event loop is not blocked: 100 waits of 20 ms give the shell about 2 seconds
// to leave before SIGKILL.
void Shell::reap(int attempts_left) {
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == 0 && attempts_left > 0) {
    timer_.expires_after(std::chrono::milliseconds(20));
    timer_.async_wait([self = shared_from_this(), attempts_left](boost::system::error_code) {
      self->reap(attempts_left - 1);
    });
    return;
  }
  if (r == 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  reaped_ = true;
  // Follows the shell convention for signals: a child ended by SIGKILL (9) reports 137.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  if (!stopping_) {
    for (const auto& p : peers()) {
      p->send_text(exit_frame(code));
      p->close(1000, "exited");
    }
    peers_.clear();
  }
  // Taken out of the member first, so the callback runs once and may safely replace on_end.
  if (auto done = std::move(on_end)) done();
}

}  // namespace halcyr
