#pragma once
// Cross-origin rules for the interface's development server.
#include <string_view>

#include "message.h"

namespace halcyr {

bool is_allowed_origin(std::string_view origin);
bool is_preflight(const Request& request);
// The answer to a preflight from an allowed origin (204), or a bare 204 otherwise.
Response preflight_answer(const Request& request);
// Adds the headers every answer to an allowed origin carries.
void add_cors_headers(const Request& request, Response& response);

}  // namespace halcyr
