/*
 * Converts role names to and from the enum and decides whether a role change or removal is
 * allowed. Both checks return the first refusal that applies, with the last-owner rule tested at
 * the end; an empty result means allowed.
 */
#include "roles.h"

namespace halcyr {

std::optional<Role> parse_role(std::string_view text) {
  if (text == "owner") return Role::owner;
  if (text == "admin") return Role::admin;
  if (text == "member") return Role::member;
  if (text == "viewer") return Role::viewer;
  return std::nullopt;
}

const char* role_name(Role role) {
  switch (role) {
    case Role::owner:
      return "owner";
    case Role::admin:
      return "admin";
    case Role::member:
      return "member";
    case Role::viewer:
      return "viewer";
  }
  return "viewer";
}

bool is_admin(Role role) { return role == Role::owner || role == Role::admin; }

bool is_invite_role(Role role) { return role != Role::owner; }

std::optional<Refusal> check_set_role(Role actor, std::optional<Role> current, Role wanted,
                                      int owners) {
  if (!is_admin(actor)) return Refusal::not_admin;
  // An empty current never equals owner, so adding a newcomer touches ownership only when the
  // wanted role is owner.
  const bool touches_owner = wanted == Role::owner || current == Role::owner;
  if (touches_owner && actor != Role::owner) return Refusal::owner_only;
  if (current == Role::owner && wanted != Role::owner && owners <= 1) return Refusal::last_owner;
  return std::nullopt;
}

std::optional<Refusal> check_remove(Role actor, bool self, Role target, int owners) {
  if (!self) {
    if (!is_admin(actor)) return Refusal::not_admin;
    if (target == Role::owner && actor != Role::owner) return Refusal::owner_only;
  }
  // Applies to leaving as well: a sole owner cannot remove themselves.
  if (target == Role::owner && owners <= 1) return Refusal::last_owner;
  return std::nullopt;
}

}  // namespace halcyr
