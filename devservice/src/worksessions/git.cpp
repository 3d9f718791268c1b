/*
 * Starts a child process with a fixed argument list, folder and environment, collects what it
 * prints, and turns git's NUL-separated listings into path and change pairs. The git helpers add
 * identity and output settings and then go through the same launcher. The two parsers are
 * separate: they take output already captured and keep no state.
 */
#include "git.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace halcyr {

namespace {

// Built from nothing instead of copied from the parent, so settings such as GIT_DIR in the
// server's own environment cannot redirect the child.
std::vector<std::string> clean_environment() {
  std::vector<std::string> env;
  const char* path = std::getenv("PATH");
  env.push_back(std::string("PATH=") + (path ? path : "/usr/local/bin:/usr/bin:/bin"));
  const char* home = std::getenv("HOME");
  env.push_back(std::string("HOME=") + (home ? home : "/"));
  env.emplace_back("LANG=C");
  env.emplace_back("GIT_TERMINAL_PROMPT=0");
  env.emplace_back("GIT_CONFIG_NOSYSTEM=1");
  env.emplace_back("GIT_CONFIG_GLOBAL=/dev/null");
  return env;
}

// The result borrows the strings' buffers, so the vector must outlive it and stay unchanged until
// the spawn. The final null ends the list, as exec-style calls require.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

std::string kind_of(char code) {
  switch (code) {
    case 'A': return "added";
    case 'D': return "deleted";
    case 'R': return "renamed";
    case 'C': return "added";
    case '?': return "untracked";
    default: return "modified";
  }
}

// Splits NUL-terminated records.
std::vector<std::string_view> records(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\0', start);
    if (end == std::string_view::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

CommandResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& cwd) {
  CommandResult result;
  int fds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the dup2 copies on 1 and 2
  // stay open there. A stray write end would delay end of file in the read loop.
  if (::pipe2(fds, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  // The folder changes in the child only; the server's own working folder is shared by its threads
  // and must not move.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  auto env = clean_environment();
  auto argv_p = pointers(argv);
  auto env_p = pointers(env);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv_p.data(), env_p.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    result.output = "cannot run " + program;
    return result;
  }
  char buffer[16384];
  // Output is drained to end of file before waiting. A child that fills the pipe would otherwise
  // block on its write while the parent blocks in waitpid.
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n > 0) result.output.append(buffer, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR) continue;
    else break;
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

CommandResult run_git(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
  // These options must stand before the subcommand, so the caller's arguments go after them.
  std::vector<std::string> all{"-c", "user.name=Halcyr devservice", "-c",
                               "user.email=devservice@halcyr.invalid", "-c", "core.quotepath=off",
                               "-c", "init.defaultBranch=main"};
  all.insert(all.end(), args.begin(), args.end());
  return run_program("git", all, cwd);
}

std::string git_or_throw(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
  auto r = run_git(args, cwd);
  if (r.exit_code != 0) {
    std::string what = "git";
    for (const auto& a : args) what += " " + a;
    throw std::runtime_error(what + " failed: " + r.output);
  }
  return r.output;
}

std::vector<FileChange> parse_porcelain_status(std::string_view z_output) {
  std::vector<FileChange> out;
  const auto recs = records(z_output);
  for (std::size_t i = 0; i < recs.size(); ++i) {
    const auto rec = recs[i];
    // A record is two status letters, a space and a path, so four bytes is the shortest usable
    // one.
    if (rec.size() < 4 || rec[2] != ' ') continue;
    const char x = rec[0], y = rec[1];
    FileChange change{std::string(rec.substr(3)), ""};
    // The order of the tests decides mixed codes: "AD", added to the index and then deleted from
    // the folder, reports deleted because D is tested before A.
    if (x == '?' && y == '?') change.change = "untracked";
    else if (x == '!' && y == '!') continue;  // ignored files are not changes
    else if (x == 'R' || x == 'C' || y == 'R' || y == 'C') {
      change.change = (x == 'C' || y == 'C') ? "added" : "renamed";
      ++i;  // the original path follows as its own record
    } else if (x == 'D' || y == 'D') change.change = "deleted";
    else if (x == 'A' || y == 'A') change.change = "added";
    else change.change = "modified";
    out.push_back(std::move(change));
  }
  return out;
}

std::vector<FileChange> parse_name_status(std::string_view z_output) {
  std::vector<FileChange> out;
  const auto recs = records(z_output);
  // Records come as status and path, but a rename or copy has three: "R100", "old", "new". There
  // the third is the path kept, and the extra ++i makes the step three records. A truncated tail
  // ends the loop.
  for (std::size_t i = 0; i + 1 < recs.size(); i += 2) {
    const auto status = recs[i];
    if (status.empty()) break;
    if (status[0] == 'R' || status[0] == 'C') {
      if (i + 2 >= recs.size()) break;
      out.push_back({std::string(recs[i + 2]), kind_of(status[0])});
      ++i;
    } else {
      out.push_back({std::string(recs[i + 1]), kind_of(status[0])});
    }
  }
  return out;
}

}  // namespace halcyr
