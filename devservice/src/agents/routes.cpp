// Agents of the workspace: the roster, one agent's detail and releases, the
// agents' own commits (reviews), and the agent's access to the workspace's
// projects with the grant a dispatched run would receive.
#include "../app.h"
#include "../json_body.h"
#include "../problem.h"
#include "../routes/routes.h"
#include "store.h"

namespace halcyr {

namespace {

using json = nlohmann::json;

// The reference points into the store's own list for the workspace, so it holds only until the
// store is cleared. Callers must sit on a route with {id} in its template, because at() throws
// when the parameter is absent.
const Agent& agent_or_404(App& app, const Request& request) {
  const std::string& id = request.params.at("id");
  const Agent* agent = app.agents().find(request.workspace_id, id, app.clock().now());
  if (!agent) throw not_found("There is no agent " + id + " in this workspace.");
  return *agent;
}

// Reads projects and modes afresh on each call, so set_access can answer with the state after its
// change.
json access_of(App& app, const Request& request, const Agent& agent) {
  return access_document(app.projects().list(request.workspace_id),
                         app.agents().access(request.workspace_id, agent.id, app.clock().now()));
}

// Sets one resource's mode when "resource" is given, otherwise the mode of every integration of
// the project. Field errors are gathered first and nothing is stored before finish().
Response set_access(App& app, Request& request) {
  const Agent& agent = agent_or_404(app, request);
  const json body = read_json_object(request);
  BodyFields fields(body);
  auto project_key = fields.text("project", true, 200);
  auto mode = fields.text("mode", true, 20);
  auto resource = fields.text("resource", false, 200);
  if (mode && !is_access_mode(*mode)) fields.fail("mode", "must be none, read or write");
  const Project* project = nullptr;
  if (project_key) {
    project = app.projects().find(request.workspace_id, *project_key);
    if (!project) fields.fail("project", "there is no project " + *project_key + " in this workspace");
  }
  // Needs both values: without a known project there is no integration list to check the name
  // against.
  if (project && resource) {
    bool wired = false;
    for (const auto& i : project->integrations) wired = wired || i.name == *resource;
    if (!wired) fields.fail("resource", "there is no resource " + *resource + " in project " + project->key);
  }
  // The lines below dereference project and mode unchecked, so they rely on finish() not returning
  // once a field has failed.
  fields.finish();

  // The index creates the project's entry when there is none, so a first PUT also wires the agent
  // into the project. It is a reference into the store, and the assignments below change the
  // stored modes directly.
  auto& modes = app.agents().access(request.workspace_id, agent.id, app.clock().now())[project->key];
  if (resource) {
    modes[*resource] = *mode;
  } else {
    // A project without integrations still gets its empty entry and then shows up in the access
    // document. The mode "none" is stored like the others, not erased.
    for (const auto& i : project->integrations) modes[i.name] = *mode;
  }
  return Response::json(200, access_of(app, request, agent));
}

}  // namespace

void add_agent_routes(Router& router, App& app) {
  router.add("GET", "/v1/agents", Access::workspace, [&app](Request& request) {
    json list = json::array();
    for (const auto& a : app.agents().list(request.workspace_id, app.clock().now())) list.push_back(agent_summary_json(a));
    return Response::json(200, {{"agents", list}});
  });

  router.add("GET", "/v1/agents/reviews", Access::workspace, [&app](Request& request) {
    std::size_t limit = 40;
    if (auto it = request.query.find("limit"); it != request.query.end()) {
      const std::string& text = it->second;
      // At most three digits reach stoi, so it can neither throw nor overflow. "007" counts as 7,
      // while "1000", "+5" and an empty value become 0 and fail the range check.
      const bool digits = !text.empty() && text.size() <= 3 &&
                          text.find_first_not_of("0123456789") == std::string::npos;
      const int value = digits ? std::stoi(text) : 0;
      if (value < 1 || value > 100) {
        throw validation_failed({{json::array({"query", "limit"}), "must be a whole number from 1 to 100"}});
      }
      limit = static_cast<std::size_t>(value);
    }
    json list = json::array();
    for (const auto& r : app.agents().reviews(request.workspace_id, app.clock().now())) {
      // The store lists reviews newest first, so stopping here keeps the latest ones.
      if (list.size() >= limit) break;
      list.push_back(review_json(r));
    }
    return Response::json(200, {{"reviews", list}});
  });

  router.add("GET", "/v1/agents/{id}", Access::workspace, [&app](Request& request) {
    return Response::json(200, agent_detail_json(agent_or_404(app, request)));
  });

  router.add("GET", "/v1/agents/{id}/versions", Access::workspace, [&app](Request& request) {
    json list = json::array();
    for (const auto& r : agent_or_404(app, request).releases) list.push_back(release_json(r));
    return Response::json(200, {{"versions", list}});
  });

  router.add("GET", "/v1/agents/{id}/access", Access::workspace, [&app](Request& request) {
    return Response::json(200, access_of(app, request, agent_or_404(app, request)));
  });

  router.add("PUT", "/v1/agents/{id}/access", Access::workspace,
             [&app](Request& request) { return set_access(app, request); });

  router.add("GET", "/v1/agents/{id}/grant", Access::workspace, [&app](Request& request) {
    const Agent& agent = agent_or_404(app, request);
    auto it = request.query.find("project");
    // A missing and an empty project parameter are refused alike, as a validation error; a name
    // that matches no project is a 404 instead.
    if (it == request.query.end() || it->second.empty()) {
      throw validation_failed({{json::array({"query", "project"}), "name the project to compile the grant for"}});
    }
    const Project* project = app.projects().find(request.workspace_id, it->second);
    if (!project) throw not_found("There is no project " + it->second + " in this workspace.");
    // An agent with no modes on this project gets a normal answer with both lists empty.
    return Response::json(200, compile_grant(*project, app.agents().access(request.workspace_id, agent.id,
                                                                           app.clock().now())));
  });
}

}  // namespace halcyr
