#pragma once
// Which workspace a /v1 request is served in, from the workspace header and
// the user's memberships (oldest membership first).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr {

struct Membership {
  std::string workspace_id;
  std::string name;
  std::string role;
};

struct WorkspaceChoice {
  enum class Kind { chosen, not_member, no_workspace } kind = Kind::no_workspace;
  std::string workspace_id;  // the chosen one, or the one asked for when not a member
};

// An absent, empty or "new" header picks the first membership.
WorkspaceChoice resolve_workspace(std::optional<std::string_view> header,
                                  const std::vector<Membership>& memberships);

}  // namespace halcyr
