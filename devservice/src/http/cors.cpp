/*
 * Answers cross-origin questions for two fixed local origins. A preflight answer lacks
 * Access-Control-Allow-Origin until add_cors_headers is applied to it as well, and browsers need
 * both parts.
 */
#include "cors.h"

namespace halcyr {

bool is_allowed_origin(std::string_view origin) {
  return origin == "http://127.0.0.1:5273" || origin == "http://localhost:5273";
}

bool is_preflight(const Request& request) {
  return request.method == "OPTIONS" && request.has_header("Origin") &&
         request.has_header("Access-Control-Request-Method");
}

Response preflight_answer(const Request& request) {
  Response r = Response::no_content();
  // Without the allow headers the browser refuses the real request by itself.
  if (!is_allowed_origin(request.header("Origin"))) return r;
  r.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
  r.set_header("Access-Control-Allow-Headers",
               "Authorization, Content-Type, X-Halcyr-Workspace, Idempotency-Key, Last-Event-ID");
  r.set_header("Access-Control-Max-Age", "600");
  return r;
}

void add_cors_headers(const Request& request, Response& response) {
  // Set before the origin test, since a cache must keep answers apart for refused origins too.
  response.set_header("Vary", "Origin");
  const auto origin = request.header("Origin");
  if (!is_allowed_origin(origin)) return;
  response.set_header("Access-Control-Allow-Origin", std::string(origin));
  response.set_header("Access-Control-Expose-Headers", "X-Halcyr-Workspace, Retry-After");
}

}  // namespace halcyr
