#pragma once
// Running git without a shell (an argument vector, a fixed working folder and a
// small environment) and reading what it prints.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr {

struct CommandResult {
  int exit_code = -1;  // -1 when it could not run or was killed
  std::string output;  // standard output and error together
};

// Runs `program` with `args` in `cwd`; the environment holds only PATH, HOME,
// LANG=C and git's own switches (no prompts, no system configuration).
CommandResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& cwd);
CommandResult run_git(const std::vector<std::string>& args, const std::filesystem::path& cwd);
// The same, throwing std::runtime_error with git's output when it fails.
std::string git_or_throw(const std::vector<std::string>& args, const std::filesystem::path& cwd);

struct FileChange {
  std::string path;    // relative to the worktree, "/" separated
  std::string change;  // modified | added | deleted | renamed | untracked
};

// Reads `git status --porcelain=v1 -z` output: one entry per path (a rename
// gives its new path).
std::vector<FileChange> parse_porcelain_status(std::string_view z_output);
// Reads `git diff --name-status -z` output.
std::vector<FileChange> parse_name_status(std::string_view z_output);

}  // namespace halcyr
