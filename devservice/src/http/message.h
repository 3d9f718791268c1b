#pragma once
// The request and answer as handlers see them.
#include <boost/beast/http.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../clock.h"

namespace halcyr {

class Problem;
class StreamProducer;
class WebSocketHandler;
namespace beast_http = boost::beast::http;
using RawRequest = beast_http::request<beast_http::string_body>;

struct Request {
  RawRequest raw;
  std::string method;                         // "GET", "POST", ...
  std::string path;                           // the target without its query, not decoded
  std::map<std::string, std::string> query;   // decoded query values
  std::map<std::string, std::string> params;  // decoded path template values
  std::string route_template;                 // the matched route's template
  std::string peer;

  // Filled in for routes that need a signed-in user.
  std::string sub;
  std::string token_id;
  TimeMs token_expires_at = 0;
  std::string workspace_id;  // for workspace-scoped routes

  std::string_view header(std::string_view name) const;
  bool has_header(std::string_view name) const;
  const std::string& body() const { return raw.body(); }
};

struct Response {
  unsigned status = 200;
  std::string content_type;  // empty when there is no body
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // Set for a long-lived answer written in pieces (http/stream.h); `body` is unused.
  std::shared_ptr<StreamProducer> stream;
  // Set for an accepted WebSocket upgrade (http/websocket.h): the handler of its
  // frames and the subprotocol echoed in the handshake.
  std::shared_ptr<WebSocketHandler> websocket;
  std::string websocket_subprotocol;
  // Non-zero for an upgrade that is accepted only to be closed with this code.
  std::uint16_t websocket_refusal = 0;
  std::string websocket_refusal_reason;

  static Response json(unsigned status, const nlohmann::json& value);
  static Response no_content();
  static Response problem(const Problem& problem, const std::string& instance);
  void set_header(std::string name, std::string value);
};

// A value that can be sent as a header field as it is: printable ASCII and
// tabs, so no line break can start a header or answer of its own.
bool is_safe_header_value(std::string_view value);

// Splits a target into its path and decoded query values. Returns false for a
// target that is not an origin-form path or whose escapes are broken.
bool split_target(std::string_view target, std::string& path,
                  std::map<std::string, std::string>& query);
// Percent-decoding ("+" stays "+" unless `plus_is_space`); false on a broken escape.
bool percent_decode(std::string_view in, std::string& out, bool plus_is_space);

}  // namespace halcyr
