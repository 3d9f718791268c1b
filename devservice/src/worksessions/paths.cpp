/*
 * Decides which slugs and paths may be used. Path checks come in two stages: the text is tested
 * first, without touching the disk, and then the resolved location is compared with the resolved
 * root. File-system errors end in nullopt, not in an exception.
 */
#include "paths.h"

#include <system_error>

namespace halcyr {

namespace fs = std::filesystem;

bool is_valid_slug(std::string_view slug) {
  if (slug.empty() || slug.size() > 64) return false;
  for (char c : slug) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

bool is_relative_worktree_path(std::string_view path) {
  if (path.empty()) return true;
  if (path.size() > 4096 || path.front() == '/') return false;
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7f || c == '\\') return false;
  }
  std::size_t start = 0;
  // With <= a trailing slash is caught too: "a/" leaves an empty last segment at position 2 and is
  // refused.
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto segment = path.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                                            : slash - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::optional<fs::path> confined_path(const fs::path& root, std::string_view relative) {
  if (!is_relative_worktree_path(relative)) return std::nullopt;
  std::error_code ec;
  const fs::path real_root = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  // canonical follows symbolic links and fails for a missing file, so a link that leads out of the
  // root is judged by its target.
  const fs::path real = relative.empty() ? real_root : fs::canonical(real_root / fs::path(relative), ec);
  if (ec) return std::nullopt;
  // Inside the root, segment by segment (so "/tree-other" is not inside "/tree").
  auto r = real_root.begin();
  auto p = real.begin();
  for (; r != real_root.end(); ++r, ++p) {
    if (p == real.end() || *p != *r) return std::nullopt;
  }
  // After the loop `p` stands at the first segment below the root, or at the end when the path is
  // the root itself.
  if (p != real.end() && *p == ".git") return std::nullopt;
  return real;
}

}  // namespace halcyr
