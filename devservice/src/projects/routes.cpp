// Projects of the workspace and the integrations wired into each: the reads
// the agents' access graph draws its tracks and resources from.
#include "../app.h"
#include "../problem.h"
#include "../routes/routes.h"
#include "store.h"

namespace halcyr {

void add_project_routes(Router& router, App& app) {
  router.add("GET", "/v1/projects", Access::workspace, [&app](Request& request) {
    std::string kind;
    if (auto it = request.query.find("kind"); it != request.query.end()) kind = it->second;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& p : app.projects().list(request.workspace_id)) {
      if (kind.empty() || kind == "all" || p.kind == kind) list.push_back(project_json(p));
    }
    return Response::json(200, {{"projects", list}, {"degraded", false}});
  });

  router.add("GET", "/v1/projects/{key}/integrations", Access::workspace, [&app](Request& request) {
    const std::string& key = request.params.at("key");
    const Project* project = app.projects().find(request.workspace_id, key);
    if (!project) throw not_found("There is no project " + key + " in this workspace.");
    nlohmann::json list = nlohmann::json::array();
    for (const auto& i : project->integrations) list.push_back(integration_json(i));
    return Response::json(200, {{"integrations", list}});
  });
}

}  // namespace halcyr
