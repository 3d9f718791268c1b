// Machines of the workspace: the list, opening a pairing (a one-time code of
// which only the hash is kept) and revocation; and the test controls that play
// the host agent (redeem a code, change its presence).
#include "../app.h"
#include "../json_body.h"
#include "../problem.h"
#include "../routes/routes.h"
#include "../store/workspaces.h"
#include "install_hint.h"
#include "simulated_agent.h"
#include "store.h"

namespace halcyr {

namespace {

using json = nlohmann::json;

// Both limits are compared with std::string::size(), so they count bytes: an accented letter in
// UTF-8 uses two or more.
constexpr std::size_t kNameMax = 120;
constexpr std::size_t kReasonMax = 500;

// Viewers look; members and above pair and revoke machines.
void require_writer(App& app, const Request& request) {
  // Someone with no role in the workspace is refused just like a viewer.
  const auto role = Workspaces(app.db()).role_of(request.workspace_id, request.sub);
  if (!role || *role == "viewer") throw forbidden("Viewers cannot pair or revoke machines in this workspace.");
}

// The body is validated before the role, so a viewer who sends a bad name gets the validation
// problem first. The reply carries the code in plain text, and it can't be shown again later
// because only its hash is stored.
Response open_pairing(App& app, Request& request) {
  const json body = read_json_object(request);
  BodyFields fields(body);
  auto name = fields.text("display_name", true, 1000);
  if (name) {
    *name = trim(*name);
    // The checks run on the trimmed name, so 118 letters with five blanks around them still pass.
    if (name->empty()) fields.fail("display_name", "must not be empty");
    else if (name->size() > kNameMax) fields.fail("display_name", "must be at most 120 characters");
    else if (has_control_characters(*name)) fields.fail("display_name", "must not contain control characters");
  }
  // The name is dereferenced below without a check, so this has to end the request when the field
  // was missing or failed.
  fields.finish();
  require_writer(app, request);
  auto [agent, code] = HostAgents(app.db()).open_pairing(request.workspace_id, *name, request.sub, app.clock().now());
  // A service running in memory passes no path, which makes the install hint an empty string.
  const std::optional<std::string> data = app.options().memory ? std::nullopt : app.options().data_path;
  return Response::json(201, {{"host_agent_id", agent.host_agent_id},
                              {"pairing_code", code},
                              {"expires_at", format_iso8601(*agent.pairing_expires_at)},
                              {"install_hint", install_hint(code, data)}});
}

// A missing reason stays empty and is stored as NULL. Revoking a machine that is already revoked
// answers with the same empty success and keeps the first time and reason.
Response revoke(App& app, Request& request) {
  std::string reason;
  if (auto it = request.query.find("reason"); it != request.query.end()) {
    reason = trim(it->second);
    if (reason.size() > kReasonMax || has_control_characters(reason)) {
      throw validation_failed({{json::array({"query", "reason"}),
                                "must be at most 500 characters without control characters"}});
    }
  }
  require_writer(app, request);
  // False means that no machine with this id belongs to the request's workspace, so one of another
  // workspace looks the same as an unknown id.
  if (!HostAgents(app.db()).revoke(request.workspace_id, request.params.at("id"), reason, app.clock().now())) {
    throw not_found("There is no machine " + request.params.at("id") + " in this workspace.");
  }
  return Response::no_content();
}

Response redeem(App& app, Request& request) {
  const json body = read_json_object(request);
  BodyFields fields(body);
  auto code = fields.text("pairing_code", true, 64);
  auto declare_roots = fields.boolean("declare_roots", false);
  fields.finish();
  HostAgents agents(app.db());
  // Directories are declared unless the body explicitly says false.
  const SimulatedMachine machine{declare_roots.value_or(true)};
  const auto result = agents.redeem(
      *code, [&](const std::string& name) { return simulated_declaration(name, machine); }, app.clock().now());
  // An expired code gets 410. Used and revoked codes have lost their hash, so they can't be told
  // from unknown ones and share the 404 below.
  if (result.error == RedeemError::expired) {
    throw Problem(410, "pairing-code-expired", "Pairing code expired",
                  "That pairing code expired before it was used. Pair the machine again.");
  }
  if (!result.agent) throw not_found("No machine is waiting for that pairing code.");
  return Response::json(200, host_agent_json(*result.agent));
}

Response set_presence(App& app, Request& request) {
  const json body = read_json_object(request);
  BodyFields fields(body);
  auto presence = fields.text("presence", true, 16);
  if (presence && !is_presence(*presence)) fields.fail("presence", "must be online, offline or sleeping");
  fields.finish();
  // Only active machines are updated, so a pending or revoked one gives the same 404 as an unknown
  // id.
  const auto agent = HostAgents(app.db()).set_presence(request.params.at("id"), *presence, app.clock().now());
  if (!agent) throw not_found("There is no paired machine " + request.params.at("id") + ".");
  return Response::json(200, host_agent_json(*agent));
}

}  // namespace

// The handlers capture app by reference, so it must outlive the router. HostAgents is built anew
// in each request around the app's database.
void add_machine_routes(Router& router, App& app) {
  router.add("GET", "/v1/host-agents", Access::workspace, [&app](Request& request) {
    json items = json::array();
    for (const auto& a : HostAgents(app.db()).list(request.workspace_id)) items.push_back(host_agent_json(a));
    return Response::json(200, {{"items", items}});
  });
  router.add("POST", "/v1/host-agents/pair", Access::workspace,
             [&app](Request& request) { return open_pairing(app, request); });
  router.add("DELETE", "/v1/host-agents/{id}", Access::workspace,
             [&app](Request& request) { return revoke(app, request); });

  router.add("POST", "/_dev/host-agents/redeem", Access::test_control,
             [&app](Request& request) { return redeem(app, request); });
  router.add("POST", "/_dev/host-agents/{id}/presence", Access::test_control,
             [&app](Request& request) { return set_presence(app, request); });
}

}  // namespace halcyr
