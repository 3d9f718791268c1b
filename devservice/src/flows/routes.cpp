// Flow records of the workspace: list (all, or an epic's), create, read,
// update, delete, and attaching a flow to an epic.
#include "../app.h"
#include "../json_body.h"
#include "../problem.h"
#include "../routes/routes.h"
#include "store.h"

namespace halcyr {

namespace {

using json = nlohmann::json;

// Shared by the handlers below, so a missing flow reads the same whether it was to be read,
// changed, deleted or attached.
Problem no_flow(const std::string& id) {
  return not_found("There is no flow " + id + " in this workspace.");
}

}  // namespace

void add_flow_routes(Router& router, App& app) {
  router.add("GET", "/v1/flows", Access::workspace, [&app](Request& request) {
    std::optional<std::string> epic;
    // Without the parameter the list covers all flows. A blank one is refused instead of being
    // treated as absent, so "?epic=" does not quietly return everything.
    if (auto it = request.query.find("epic"); it != request.query.end()) {
      if (trim(it->second).empty()) {
        throw validation_failed({{json::array({"query", "epic"}), "must not be blank"}});
      }
      // Trimmed like the epic in the attach route below, so both use the same form of the name.
      epic = trim(it->second);
    }
    json flows = json::array();
    for (const auto& flow : app.flows().list(request.workspace_id, epic, app.clock().now())) {
      flows.push_back(flow_json(flow));
    }
    return Response::json(200, {{"flows", flows}});
  });

  router.add("POST", "/v1/flows", Access::workspace, [&app](Request& request) {
    FlowDraft draft = parse_flow_body(read_json_object(request), true);
    // The record returned by the store is what gets sent, since the new flow_id needed for the
    // Location header comes from there.
    FlowRecord flow = app.flows().create(request.workspace_id, std::move(draft), app.clock().now());
    Response r = Response::json(201, flow_json(flow));
    r.set_header("Location", "/v1/flows/" + flow.flow_id);
    return r;
  });

  router.add("GET", "/v1/flows/{id}", Access::workspace, [&app](Request& request) {
    const std::string& id = request.params.at("id");
    auto flow = app.flows().find(request.workspace_id, id, app.clock().now());
    if (!flow) throw no_flow(id);
    return Response::json(200, flow_json(*flow));
  });

  router.add("PUT", "/v1/flows/{id}", Access::workspace, [&app](Request& request) {
    const std::string& id = request.params.at("id");
    // The body is parsed before the flow is looked up, so a bad body is reported even when the id
    // is unknown.
    FlowDraft draft = parse_flow_body(read_json_object(request), false);
    auto flow = app.flows().update(request.workspace_id, id, std::move(draft), app.clock().now());
    if (!flow) throw no_flow(id);
    return Response::json(200, flow_json(*flow));
  });

  router.add("DELETE", "/v1/flows/{id}", Access::workspace, [&app](Request& request) {
    const std::string& id = request.params.at("id");
    // remove reports whether there was a flow to delete; if not, the request ends in a 404 and not
    // in an empty success.
    if (!app.flows().remove(request.workspace_id, id, app.clock().now())) throw no_flow(id);
    return Response::no_content();
  });

  router.add("POST", "/v1/epics/{epic}/flows", Access::workspace, [&app](Request& request) {
    const std::string epic = trim(request.params.at("epic"));
    // Checked after trimming, so an epic made of blanks counts as empty.
    if (epic.empty() || epic.size() > 200) {
      throw validation_failed({{json::array({"path", "epic"}), "must be 1 to 200 characters"}});
    }
    const json body = read_json_object(request);
    BodyFields fields(body);
    auto flow_id = fields.text("flow_id", true, 200);
    // Must come before flow_id is dereferenced, because it throws when the field is missing or
    // bad.
    fields.finish();
    // A false result is answered as a missing flow; this handler does not look up the epic itself.
    if (!app.flows().attach(request.workspace_id, *flow_id, epic, app.clock().now())) {
      throw no_flow(*flow_id);
    }
    return Response::no_content();
  });
}

}  // namespace halcyr
