#pragma once
// Workspaces and who belongs to them.
#include <string>
#include <vector>

#include "../clock.h"
#include "../workspace_resolution.h"
#include "database.h"

namespace halcyr {

class Workspaces {
 public:
  explicit Workspaces(Database& db) : db_(db) {}

  // The user's memberships, oldest first.
  std::vector<Membership> memberships_of(const std::string& sub);
  void create(const std::string& workspace_id, const std::string& name, TimeMs now);
  void add_member(const std::string& workspace_id, const std::string& sub, const std::string& role);
  bool exists(const std::string& workspace_id);
  bool owns_any(const std::string& sub);

 private:
  Database& db_;
};

std::string new_workspace_id();

}  // namespace halcyr
