#pragma once
// Counting requests per key (an address, a client) over a sliding window.
#include <deque>
#include <map>
#include <string>

#include "clock.h"

namespace halcyr {

class WindowLimiter {
 public:
  WindowLimiter(int limit, TimeMs window_ms) : limit_(limit), window_ms_(window_ms) {}

  // 0 when another request for `key` fits in the window at `now`, else the
  // milliseconds until one does.
  TimeMs wait(const std::string& key, TimeMs now);
  // Counts a request for `key` at `now`.
  void record(const std::string& key, TimeMs now);
  void set_limit(int limit) { limit_ = limit; }
  void clear() { hits_.clear(); }

 private:
  void forget_before(TimeMs now);

  int limit_;
  TimeMs window_ms_;
  std::map<std::string, std::deque<TimeMs>> hits_;
};

}  // namespace halcyr
