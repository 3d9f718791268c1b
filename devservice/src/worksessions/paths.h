#pragma once
// What may reach a path or a command: session slugs and paths inside a worktree.
#include <filesystem>
#include <optional>
#include <string_view>

namespace halcyr {

// [a-z0-9-]{1,64}: the only slugs that name a branch and a folder.
bool is_valid_slug(std::string_view slug);

// A "/"-separated path relative to a worktree: no empty, "." or ".." segment, not
// absolute, no backslash or control character. "" is the root.
bool is_relative_worktree_path(std::string_view path);

// The real location of `relative` inside `root` (both resolved through symbolic
// links), or nullopt when it is not a relative worktree path, does not exist,
// lies outside the root or inside its ".git".
std::optional<std::filesystem::path> confined_path(const std::filesystem::path& root,
                                                   std::string_view relative);

}  // namespace halcyr
