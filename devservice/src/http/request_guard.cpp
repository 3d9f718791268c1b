/*
 * Turns away requests that name a foreign Host or, when they can change data or open a WebSocket,
 * come from a foreign Origin. The Host is judged first, so a request failing both gets 421 rather
 * than 403.
 */
#include "request_guard.h"

#include <boost/beast/core/string.hpp>

namespace halcyr {

bool is_state_changing(std::string_view method) {
  return method != "GET" && method != "HEAD" && method != "OPTIONS";
}

bool is_websocket_upgrade(const Request& request) {
  return boost::beast::iequals(request.header("Upgrade"), "websocket");
}

std::optional<Problem> guard_request(const Request& request, const HostRules& rules) {
  if (!rules.accepts_host(request.header("Host"))) {
    return Problem(421, "misdirected-request", "Misdirected Request",
                   "This service answers only to the names it listens on (127.0.0.1, localhost, "
                   "[::1] and those given with --allowed-host), not to the Host this request "
                   "names.");
  }
  // A missing Origin is let through, and a plain GET is not judged by its Origin. A GET that
  // upgrades is, although its method changes nothing.
  const bool needs_origin = is_state_changing(request.method) || is_websocket_upgrade(request);
  if (needs_origin && request.has_header("Origin") && !rules.accepts_origin(request.header("Origin"))) {
    return Problem(403, "foreign-origin", "Forbidden",
                   "Requests that change data are accepted only from this service's own pages, "
                   "the desktop app and the interface's development server.");
  }
  return std::nullopt;
}

}  // namespace halcyr
