#pragma once
// The first check every request passes, before routing and before its body is
// read: the `Host` must name this service (no DNS rebinding) and a request that
// changes state or opens a WebSocket must come from a trusted `Origin` (no
// cross-site writes). Every area, present and future, goes through this one path.
#include <optional>

#include "../problem.h"
#include "host_rules.h"
#include "message.h"

namespace halcyr {

// True for methods that may change state (all but GET, HEAD and OPTIONS).
bool is_state_changing(std::string_view method);
// A GET asking to become a WebSocket.
bool is_websocket_upgrade(const Request& request);

// The refusal for a request that fails the rules (421 for a foreign Host, 403
// for a foreign Origin), or nullopt when it may go on.
std::optional<Problem> guard_request(const Request& request, const HostRules& rules);

}  // namespace halcyr
