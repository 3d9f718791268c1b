#include "workspaces.h"

#include "../crypto.h"

namespace halcyr {

std::vector<Membership> Workspaces::memberships_of(const std::string& sub) {
  std::vector<Membership> out;
  db_.query(
      "SELECT m.workspace_id, w.name, m.role FROM memberships m"
      " JOIN workspaces w ON w.workspace_id = m.workspace_id WHERE m.sub = ? ORDER BY m.id",
      {sub}, [&](const Row& r) {
        out.push_back({r.text(0), r.text(1), r.text(2)});
      });
  return out;
}

void Workspaces::create(const std::string& workspace_id, const std::string& name, TimeMs now) {
  db_.run("INSERT INTO workspaces (workspace_id, name, created_at) VALUES (?, ?, ?)",
          {workspace_id, name, now});
}

void Workspaces::add_member(const std::string& workspace_id, const std::string& sub,
                            const std::string& role) {
  db_.run("INSERT OR IGNORE INTO memberships (workspace_id, sub, role) VALUES (?, ?, ?)",
          {workspace_id, sub, role});
}

bool Workspaces::exists(const std::string& workspace_id) {
  return db_
      .text_value("SELECT workspace_id FROM workspaces WHERE workspace_id = ?", {workspace_id})
      .has_value();
}

bool Workspaces::owns_any(const std::string& sub) {
  return db_
      .text_value("SELECT workspace_id FROM memberships WHERE sub = ? AND role = 'owner'", {sub})
      .has_value();
}

std::string new_workspace_id() { return "ws_" + to_hex(random_bytes(8)); }

}  // namespace halcyr
