// Projects of the workspace: list, create, rename or move between channels,
// delete; and the integrations wired into each. Every change needs a member
// who may write (not a viewer).
#include "routes.h"

#include "../app.h"
#include "../json_body.h"
#include "../problem.h"
#include "../routes/routes.h"
#include "bodies.h"
#include "store.h"

namespace halcyr {

// Single entry point that registers the whole project area; a new group of routes has to be called
// from here to be reachable through it.
void add_project_routes(Router& router, App& app) {
  add_project_list_routes(router, app);
  add_epic_routes(router, app);
  add_product_routes(router, app);
  add_integration_routes(router, app);
}

void add_project_list_routes(Router& router, App& app) {
  router.add("GET", "/v1/projects", Access::workspace, [&app](Request& request) {
    std::string kind;
    // A missing kind leaves the string empty, which the loop treats like "all". Any other value
    // must equal the project's kind exactly, so an unknown kind gives an empty list rather than an
    // error.
    if (auto it = request.query.find("kind"); it != request.query.end()) kind = it->second;
    // Made once per request and handed to project_json for each project, which uses it to add flow
    // counts to the epics.
    const FlowCounter flows = flow_counter(app, request);
    nlohmann::json list = nlohmann::json::array();
    // The first request for a workspace fills it with the demo projects, so even this read can
    // create data.
    for (const auto& p : app.projects().list(request.workspace_id)) {
      if (kind.empty() || kind == "all" || p.kind == kind) list.push_back(project_json(p, flows));
    }
    return Response::json(200, {{"projects", list}, {"degraded", false}});
  });

  router.add("POST", "/v1/projects", Access::workspace, [&app](Request& request) {
    require_writer(app, request);
    const ProjectDraft draft = parse_project_create(read_json_object(request));
    auto made = app.projects().create(request.workspace_id, draft);
    // A new project has no key in the path, so the draft's slug stands for both the project and
    // the clashing name.
    if (made.error) throw project_problem(*made.error, draft.slug, draft.slug);
    return Response::json(201, project_json(*made.value, flow_counter(app, request)));
  });

  router.add("PATCH", "/v1/projects/{key}", Access::workspace, [&app](Request& request) {
    require_writer(app, request);
    const std::string& key = request.params.at("key");
    const ProjectRename change = parse_project_rename(read_json_object(request));
    // The channel is optional: when absent the project keeps its current one. The key stays the
    // same, so existing paths go on working after a rename.
    auto renamed = app.projects().rename(request.workspace_id, key, change.name, change.channel);
    if (renamed.error) throw project_problem(*renamed.error, key);
    return Response::json(200, project_json(*renamed.value, flow_counter(app, request)));
  });

  router.add("DELETE", "/v1/projects/{key}", Access::workspace, [&app](Request& request) {
    require_writer(app, request);
    const std::string& key = request.params.at("key");
    // The store answers with a plain bool here, since a missing project is the one way removal can
    // fail.
    if (!app.projects().remove(request.workspace_id, key))
      throw project_problem(ProjectError::no_project, key);
    return Response::no_content();
  });

  router.add("GET", "/v1/projects/{key}/integrations", Access::workspace, [&app](Request& request) {
    const std::string& key = request.params.at("key");
    // Points into the store's own list, so use it within this handler and not after a project is
    // added or removed.
    const Project* project = app.projects().find(request.workspace_id, key);
    if (!project) throw project_problem(ProjectError::no_project, key);
    nlohmann::json list = nlohmann::json::array();
    // project_json leaves integrations out, so this route is where a client reads them.
    for (const auto& i : project->integrations) list.push_back(integration_json(i));
    return Response::json(200, {{"integrations", list}});
  });
}

}  // namespace halcyr
