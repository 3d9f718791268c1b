/*
 * Matches the requested workspace id against the caller's memberships and reports the outcome as a
 * kind, reading no store itself.
 */
#include "workspace_resolution.h"

namespace halcyr {

WorkspaceChoice resolve_workspace(std::optional<std::string_view> header,
                                  const std::vector<Membership>& memberships) {
  using Kind = WorkspaceChoice::Kind;
  const bool pick_first = !header || header->empty() || *header == "new";
  if (pick_first) {
    if (memberships.empty()) return {Kind::no_workspace, {}};
    return {Kind::chosen, memberships.front().workspace_id};
  }
  for (const auto& m : memberships) {
    if (m.workspace_id == *header) return {Kind::chosen, m.workspace_id};
  }
  // The unmatched id is copied out of the view so the refusal can name it.
  return {Kind::not_member, std::string(*header)};
}

}  // namespace halcyr
