// The workspaces of the signed-in user.
#include "../store/workspaces.h"
#include "../app.h"
#include "routes.h"

namespace halcyr {

void add_workspace_routes(Router& router, App& app) {
  router.add("GET", "/v1/workspaces", Access::workspace, [&app](Request& request) {
    auto list = nlohmann::json::array();
    // Looked up by the token's subject, so a caller sees only their own memberships. With none,
    // the reply holds an empty array, not null.
    for (const auto& m : Workspaces(app.db()).memberships_of(request.sub)) {
      list.push_back({{"workspace_id", m.workspace_id}, {"name", m.name}, {"role", m.role}});
    }
    return Response::json(200, {{"workspaces", list}});
  });
}

}  // namespace halcyr
