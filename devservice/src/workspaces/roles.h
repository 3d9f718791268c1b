#pragma once
// Workspace roles and who may change or remove whom. Pure rules: the routes
// read the actor's role from the token's membership, never from the body.
#include <optional>
#include <string>
#include <string_view>

namespace halcyr {

enum class Role { owner, admin, member, viewer };

std::optional<Role> parse_role(std::string_view text);
const char* role_name(Role role);
// Owners and admins administer a workspace.
bool is_admin(Role role);
// The roles an invite may carry: everything but owner.
bool is_invite_role(Role role);

enum class Refusal {
  not_admin,   // only an owner or admin may do this
  owner_only,  // only an owner may grant, change or remove ownership
  last_owner,  // the workspace would be left without an owner
};

// Giving `target` the role `wanted` (`current` empty when not yet a member).
// `owners` is how many owners the workspace has now.
std::optional<Refusal> check_set_role(Role actor, std::optional<Role> current, Role wanted,
                                      int owners);
// Removing a member; `self` when the actor leaves on their own.
std::optional<Refusal> check_remove(Role actor, bool self, Role target, int owners);

}  // namespace halcyr
