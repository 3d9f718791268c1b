/*
 * Answers each question about workspaces and memberships with one SQL statement, so nothing is
 * cached and a change shows in the next call. A membership row ties a workspace id to an account's
 * sub and a role text; listings, role lookups and owner counts all read those rows. No method here
 * checks the caller's rights or guards the last owner: role_of and owner_count supply the facts,
 * and the caller decides before it writes.
 */
#include "workspaces.h"

#include "../crypto.h"

namespace halcyr {

std::vector<Membership> Workspaces::memberships_of(const std::string& sub) {
  std::vector<Membership> out;
  // The inner join drops a membership whose workspace row is gone, so each result has a name.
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
  // Adding someone who already belongs keeps the existing role, so an owner added again as a
  // member stays owner. Use set_role to change a role.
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

std::optional<std::string> Workspaces::name_of(const std::string& workspace_id) {
  return db_.text_value("SELECT name FROM workspaces WHERE workspace_id = ?", {workspace_id});
}

void Workspaces::rename(const std::string& workspace_id, const std::string& name) {
  db_.run("UPDATE workspaces SET name = ? WHERE workspace_id = ?", {name, workspace_id});
}

void Workspaces::remove(const std::string& workspace_id) {
  // The statement names only the workspace row; the dependent rows must go through the database
  // schema.
  db_.run("DELETE FROM workspaces WHERE workspace_id = ?", {workspace_id});
}

std::optional<std::string> Workspaces::role_of(const std::string& workspace_id,
                                               const std::string& sub) {
  return db_.text_value("SELECT role FROM memberships WHERE workspace_id = ? AND sub = ?",
                        {workspace_id, sub});
}

std::vector<Member> Workspaces::members(const std::string& workspace_id) {
  std::vector<Member> out;
  // Trimming covers a missing half of the name: "Ada" with an empty last name gives "Ada ", then
  // "Ada", and two empty halves give an empty text.
  db_.query(
      "SELECT u.sub, trim(u.first_name || ' ' || u.last_name), u.email, m.role FROM memberships m"
      " JOIN users u ON u.sub = m.sub WHERE m.workspace_id = ? ORDER BY m.id",
      {workspace_id}, [&](const Row& r) {
        out.push_back({r.text(0), r.text(1), r.text(2), r.text(3)});
      });
  return out;
}

int Workspaces::owner_count(const std::string& workspace_id) {
  int n = 0;
  // COUNT(*) yields a row even when nothing matches, so an unknown workspace counts 0 owners.
  db_.query("SELECT COUNT(*) FROM memberships WHERE workspace_id = ? AND role = 'owner'",
            {workspace_id}, [&](const Row& r) { n = static_cast<int>(r.integer(0)); });
  return n;
}

void Workspaces::set_role(const std::string& workspace_id, const std::string& sub,
                          const std::string& role) {
  // Unlike add_member, this overwrites the role on a duplicate pair; for someone who is not yet a
  // member it inserts the membership.
  db_.run(
      "INSERT INTO memberships (workspace_id, sub, role) VALUES (?, ?, ?)"
      " ON CONFLICT (workspace_id, sub) DO UPDATE SET role = excluded.role",
      {workspace_id, sub, role});
}

void Workspaces::remove_member(const std::string& workspace_id, const std::string& sub) {
  db_.run("DELETE FROM memberships WHERE workspace_id = ? AND sub = ?", {workspace_id, sub});
}

std::string new_workspace_id() { return "ws_" + to_hex(random_bytes(8)); }

}  // namespace halcyr
