#pragma once
// The text/event-stream format: encoding events and comments, reading the
// Last-Event-ID a reader resumes from.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr {

// "id: 7\nevent: step.started\ndata: {...}\n\n". Each line of `data` becomes a
// data line; `eol` is "\n" or "\r\n". Without an id (id < 0) the id line is left out.
std::string sse_event(std::string_view type, std::int64_t id, std::string_view data,
                      std::string_view eol = "\n");
// ": text\n\n" (line breaks in `text` start new comment lines).
std::string sse_comment(std::string_view text, std::string_view eol = "\n");

// The id to resume after: absent or empty means from the start (0); otherwise
// up to 18 decimal digits. Anything else is nullopt.
std::optional<std::int64_t> parse_last_event_id(std::string_view header);

// Cuts encoded text into pieces of at most `width` bytes, and additionally
// between every CR and the LF after it, so a reader meets line ends split
// across reads.
std::vector<std::string> cut_pieces(std::string_view text, std::size_t width);

}  // namespace halcyr
