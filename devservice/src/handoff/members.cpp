/*
 * Lists the people of a workspace over HTTP. The route first looks for the workspace among the
 * caller's own memberships, and only then runs the query that joins memberships to users.
 */
#include "members.h"

#include <algorithm>

#include "../app.h"
#include "../json_body.h"
#include "../problem.h"
#include "../store/workspaces.h"

namespace halcyr {

nlohmann::json workspace_members(Database& db, const std::string& workspace_id) {
  auto list = nlohmann::json::array();
  // The inner join leaves out a membership that has no matching user row.
  db.query(
      "SELECT m.sub, u.first_name, u.last_name, u.email, m.role FROM memberships m"
      " JOIN users u ON u.sub = m.sub WHERE m.workspace_id = ? ORDER BY m.id",
      {workspace_id}, [&](const Row& r) {
        // Trimming removes the joining space when a name is absent: "" and "Lee" give "Lee", and
        // two empty names give "".
        std::string name = trim(r.text(1) + " " + r.text(2));
        list.push_back({{"sub", r.text(0)},
                        {"display_name", name},
                        {"email", r.text(3)},
                        {"role", r.text(4)}});
      });
  return list;
}

void add_member_list_route(Router& router, App& app) {
  router.add("GET", "/v1/workspaces/{workspace_id}/members", Access::workspace,
             [&app](Request& request) {
               const std::string& id = request.params.at("workspace_id");
               const auto mine = Workspaces(app.db()).memberships_of(request.sub);
               const bool member = std::any_of(mine.begin(), mine.end(), [&](const Membership& m) {
                 return m.workspace_id == id;
               });
               // Not telling a stranger whether the workspace exists.
               if (!member) throw not_found("There is no workspace " + id + " of yours.");
               return Response::json(200, {{"members", workspace_members(app.db(), id)}});
             });
}

}  // namespace halcyr
