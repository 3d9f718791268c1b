// Hand-off packets: send one to a teammate, list what was handed to you, pick
// a packet up or reject it. Every principal is the token's subject.
#include <algorithm>

#include "../app.h"
#include "../json_body.h"
#include "../problem.h"
#include "../routes/routes.h"
#include "../store/handoffs.h"
#include "../store/workspaces.h"
#include "rules.h"

namespace halcyr {

namespace {

// A principal the client names must be the token's subject.
void require_own_principal(const Request& request, const std::string& field,
                           const std::string& value) {
  // Compared byte for byte, so a different letter case counts as another account.
  if (value != request.sub) {
    throw forbidden("The " + field +
                    " is not the signed-in account; you can only act for yourself.");
  }
}

// Loads the memberships of `sub` and scans them for the workspace. It serves for the caller and
// for a recipient alike, and an account with no memberships gives false.
bool is_member(App& app, const std::string& workspace_id, const std::string& sub) {
  const auto list = Workspaces(app.db()).memberships_of(sub);
  return std::any_of(list.begin(), list.end(),
                     [&](const Membership& m) { return m.workspace_id == workspace_id; });
}

Response send_packet(App& app, Request& request) {
  const SendRequest send = read_send_body(read_json_object(request), request.sub);
  // The caller's membership is tested before the recipient's, so an outsider gets this refusal and
  // learns nothing about who belongs to the workspace.
  if (!is_member(app, send.workspace_id, request.sub)) {
    throw forbidden("You are not a member of the workspace " + send.workspace_id + ".");
  }
  if (!is_member(app, send.workspace_id, send.recipient_principal_id)) {
    throw validation_failed({{nlohmann::json::array({"body", "recipient_principal_id"}),
                              "is not a member of the workspace"}});
  }
  Packet p;
  p.workspace_id = send.workspace_id;
  // Taken from the token's subject rather than the body, where a sender is optional.
  p.sender_principal_id = request.sub;
  p.recipient_principal_id = send.recipient_principal_id;
  p.title = send.title;
  p.summary = send.summary;
  p.source_run_id = send.source_run_id;
  p.seed_body = send.seed_body;
  p.created_at = app.clock().now();
  return Response::json(201, Handoffs(app.db()).add(std::move(p)).to_json());
}

// Pick-up and reject: only the recipient, only while they belong to the
// packet's workspace, and only once.
Response settle_packet(App& app, Request& request, const std::string& status) {
  const auto body = read_json_object(request);
  BodyFields fields(body);
  auto recipient = fields.text("recipient_principal_id", true, 200);
  std::optional<std::string> target;
  // Read for a pick-up only. On a reject `target` stays unset and settle() is given "".
  if (status == "consumed") target = fields.text("target_run_id", false, 200);
  fields.finish();
  // Dereferencing `recipient` relies on finish() above having thrown when the field was missing or
  // bad.
  require_own_principal(request, "recipient_principal_id", *recipient);

  const std::string& id = request.params.at("packet_id");
  Handoffs packets(app.db());
  auto packet = packets.find(id);
  // An unknown packet, someone else's packet and a lost membership share one answer, so a caller
  // cannot tell whether the id exists. The null test must come first because the others
  // dereference `packet`.
  if (!packet || packet->recipient_principal_id != request.sub ||
      !is_member(app, packet->workspace_id, request.sub)) {
    throw not_found("There is no hand-off packet " + id + " for you.");
  }
  // The result of settle(), not the status read earlier, decides between 200 and 409. The packet
  // is looked up again afterwards so that the answer shows its present status.
  if (!packets.settle(id, status, target.value_or(""), app.clock().now())) {
    throw Problem(409, "handoff-settled", "Conflict",
                  "The packet is already " + packets.find(id)->status + ".");
  }
  return Response::json(200, packets.find(id)->to_json());
}

}  // namespace

void add_handoff_routes(Router& router, App& app) {
  // The handlers hold `app` by reference, so it must outlive the router.
  router.add("POST", "/v1/handoff", Access::workspace,
             [&app](Request& request) { return send_packet(app, request); });

  router.add("GET", "/v1/handoff/inbound", Access::workspace, [&app](Request& request) {
    const auto it = request.query.find("principal_id");
    // The parameter is required even though the only value accepted is the caller's own subject;
    // absent and empty are refused alike.
    if (it == request.query.end() || it->second.empty()) {
      throw validation_failed({{nlohmann::json::array({"query", "principal_id"}), "is required"}});
    }
    require_own_principal(request, "principal_id", it->second);
    // Starts as an array so that an empty inbox is sent as [] and not null.
    auto items = nlohmann::json::array();
    int pending = 0;
    for (const auto& packet : Handoffs(app.db()).inbound_for(request.sub)) {
      // Counts only the pending packets, while `items` takes every packet returned, so the two
      // numbers can differ.
      if (packet.status == "pending") ++pending;
      items.push_back(packet.to_json());
    }
    return Response::json(200, {{"items", items}, {"pending_count", pending}});
  });

  // The status text also steers settle_packet: exactly "consumed" turns on reading the target run.
  router.add("POST", "/v1/handoff/{packet_id}/consume", Access::workspace,
             [&app](Request& request) { return settle_packet(app, request, "consumed"); });
  router.add("POST", "/v1/handoff/{packet_id}/reject", Access::workspace,
             [&app](Request& request) { return settle_packet(app, request, "rejected"); });

}

}  // namespace halcyr
