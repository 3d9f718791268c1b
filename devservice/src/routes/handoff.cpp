// Hand-off packets addressed to the signed-in principal.
#include "../app.h"
#include "../problem.h"
#include "../store/handoffs.h"
#include "routes.h"

namespace halcyr {

namespace {

// A principal the client names must be the token's subject.
void require_own_principal(const Request& request, const std::string& field,
                           const std::string& value) {
  // A mismatch is refused outright, not answered with an empty list. The field name serves only
  // the message.
  if (value != request.sub) {
    throw forbidden("The " + field +
                    " is not the signed-in account; you can only act for yourself.");
  }
}

}  // namespace

void add_handoff_routes(Router& router, App& app) {
  router.add("GET", "/v1/handoff/inbound", Access::workspace, [&app](Request& request) {
    const auto it = request.query.find("principal_id");
    // Tested before the ownership check, so a missing or empty id is reported as required and not
    // as forbidden.
    if (it == request.query.end() || it->second.empty()) {
      throw validation_failed({{nlohmann::json::array({"query", "principal_id"}), "is required"}});
    }
    require_own_principal(request, "principal_id", it->second);
    auto items = nlohmann::json::array();
    int pending = 0;
    for (const auto& packet : Handoffs(app.db()).inbound_for(request.sub)) {
      // Packets of every status are listed, but only pending ones are counted: three packets with
      // two pending give three items and a pending_count of 2.
      if (packet.status == "pending") ++pending;
      items.push_back(packet.to_json());
    }
    return Response::json(200, {{"items", items}, {"pending_count", pending}});
  });
}

}  // namespace halcyr
