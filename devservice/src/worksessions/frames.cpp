/*
 * Builds the JSON text frames sent to clients and reads the ones they send. Frames go out as
 * finished strings. Incoming text is checked first, and bad input comes back as nullopt.
 */
#include "frames.h"

namespace halcyr {

using json = nlohmann::json;

// The payload is spliced in unparsed, so it must already be valid JSON or the whole frame is not.
std::string event_frame(std::int64_t seq, std::string_view payload) {
  std::string out = R"({"t":"ev","seq":)";
  out += std::to_string(seq);
  out += R"(,"e":)";
  out += payload;
  out += '}';
  return out;
}

std::string replay_start_frame(std::int64_t head_seq, std::int64_t after_seq) {
  return json{{"t", "replay_start"}, {"head_seq", head_seq}, {"after_seq", after_seq}}.dump();
}

std::string replay_done_frame() { return R"({"t":"replay_done"})"; }

std::string info_frame(std::size_t attached) {
  return json{{"t", "info"}, {"attached", attached}}.dump();
}

std::string exit_frame(int code) { return json{{"t", "exit"}, {"code", code}}.dump(); }

std::optional<ClientFrame> read_client_frame(std::string_view text) {
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  auto t = value.find("t");
  if (t == value.end() || !t->is_string()) return std::nullopt;
  // Braces evaluate left to right, so the string is copied out before `value`, which `t` points
  // into, is moved away.
  ClientFrame frame{t->get<std::string>(), std::move(value)};
  return frame;
}

std::optional<std::int64_t> parse_after_seq(std::string_view text) {
  if (text.empty()) return 0;
  // Eighteen digits stay below the int64 limit of about 9.2e18, so the loop cannot overflow.
  if (text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace halcyr
