#pragma once
// The text frames of the agent channel and the attach channel.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace halcyr {

// {"t":"ev","seq":N,"e":<payload>}: `payload` is the stored engine event (a JSON object).
std::string event_frame(std::int64_t seq, std::string_view payload);
std::string replay_start_frame(std::int64_t head_seq, std::int64_t after_seq);
std::string replay_done_frame();
std::string info_frame(std::size_t attached);
std::string exit_frame(int code);

// A frame a client sent, read as a JSON object with a string `t`; nullopt otherwise.
struct ClientFrame {
  std::string t;
  nlohmann::json body;
};
std::optional<ClientFrame> read_client_frame(std::string_view text);

// The `after_seq` query: absent or empty is 0; otherwise up to 18 decimal digits.
std::optional<std::int64_t> parse_after_seq(std::string_view text);

}  // namespace halcyr
