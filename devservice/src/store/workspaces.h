#pragma once
// Workspaces and who belongs to them.
#include <optional>
#include <string>
#include <vector>

#include "../clock.h"
#include "../workspace_resolution.h"
#include "database.h"

namespace halcyr {

struct Member {
  std::string sub;
  std::string display_name;  // first and last name; empty when neither is known
  std::string email;
  std::string role;
};

class Workspaces {
 public:
  explicit Workspaces(Database& db) : db_(db) {}

  // The user's memberships, oldest first.
  std::vector<Membership> memberships_of(const std::string& sub);
  void create(const std::string& workspace_id, const std::string& name, TimeMs now);
  void add_member(const std::string& workspace_id, const std::string& sub, const std::string& role);
  bool exists(const std::string& workspace_id);
  bool owns_any(const std::string& sub);

  std::optional<std::string> name_of(const std::string& workspace_id);
  void rename(const std::string& workspace_id, const std::string& name);
  // Removes the workspace with its memberships, invites, photo and chats.
  void remove(const std::string& workspace_id);

  // The user's role in the workspace; nullopt when not a member.
  std::optional<std::string> role_of(const std::string& workspace_id, const std::string& sub);
  // Members in the order they joined.
  std::vector<Member> members(const std::string& workspace_id);
  int owner_count(const std::string& workspace_id);
  void set_role(const std::string& workspace_id, const std::string& sub, const std::string& role);
  void remove_member(const std::string& workspace_id, const std::string& sub);

 private:
  Database& db_;
};

std::string new_workspace_id();

}  // namespace halcyr
