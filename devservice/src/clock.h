#pragma once
// The service's notion of "now": the system clock plus an offset that the
// test controls can move. All expiry and status times read this clock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halcyr {

// Milliseconds since the Unix epoch.
using TimeMs = std::int64_t;

class Clock {
 public:
  TimeMs now() const;
  TimeMs offset_ms() const { return offset_ms_; }
  void advance(TimeMs delta_ms) { offset_ms_ += delta_ms; }
  void set(TimeMs at);
  void reset() { offset_ms_ = 0; }

 private:
  TimeMs offset_ms_ = 0;
};

TimeMs system_now_ms();

// "2026-12-15T04:10:00.000Z"
std::string format_iso8601(TimeMs at);
// Accepts "YYYY-MM-DDTHH:MM:SS", optional fraction, then "Z" or "+HH:MM"/"-HH:MM".
std::optional<TimeMs> parse_iso8601(std::string_view text);

}  // namespace halcyr
