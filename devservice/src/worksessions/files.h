#pragma once
// Reading a session's worktree: folder listings and the changed list (paged by
// path), file content with its size and kind, and uploads under uploads/.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr {

struct WorktreeEntry {
  std::string path;  // relative to the worktree, "/" separated
  bool is_dir = false;
  std::uint64_t size_bytes = 0;
  std::string change;  // only in the changed listing
};

struct EntryPage {
  std::vector<WorktreeEntry> entries;
};

// Entries sorted by path; those after `after` (a path of the previous page), at most `limit`.
EntryPage page_entries(std::vector<WorktreeEntry> entries, const std::string& after, std::size_t limit);

// The entries of `folder` (the real location of `relative_folder`, "" for the root),
// named relative to the worktree; the root's ".git" is left out. Symbolic links are
// listed as files.
std::vector<WorktreeEntry> list_folder(const std::string& relative_folder,
                                       const std::filesystem::path& folder);

// Everything changed on the session's branch since `base` and in the working tree
// (uncommitted and untracked), one entry per path, the working tree's state winning.
std::vector<WorktreeEntry> changed_entries(const std::filesystem::path& worktree, const std::string& base);

struct FileContent {
  std::string bytes;  // at most max_bytes
  std::uint64_t size = 0;
  bool truncated = false;
  bool binary = false;
  std::string content_type;
};

// NUL bytes or invalid UTF-8 in what was read mean binary (a cut at the end is allowed).
bool looks_binary(std::string_view bytes, bool cut);
std::string worktree_content_type(const std::filesystem::path& file, bool binary);
FileContent read_worktree_file(const std::filesystem::path& file, std::size_t max_bytes);

// The name an upload is stored under: its last path segment, with anything but
// letters, digits, ".", "-", "_" and blanks replaced by "_", no leading dot, at
// most 120 bytes; "upload" when nothing is left.
std::string upload_name(std::string_view sent);
// Writes `bytes` as uploads/<name> in the worktree (adding "-1", "-2"… before the
// extension when taken) and returns the stored path relative to the worktree.
std::string store_upload(const std::filesystem::path& worktree, std::string_view name,
                         const std::string& bytes);

}  // namespace halcyr
