#pragma once
// The people of a workspace, as the hand-off panel lists its recipients.
#include <nlohmann/json.hpp>
#include <string>

#include "../http/router.h"
#include "../store/database.h"

namespace halcyr {

class App;

// Members of the workspace, oldest membership first: `sub`, `display_name`
// (first and last name, "" when neither is set), `email` and `role`.
nlohmann::json workspace_members(Database& db, const std::string& workspace_id);

// GET /v1/workspaces/{workspace_id}/members, for members of that workspace only.
void add_member_list_route(Router& router, App& app);

}  // namespace halcyr
