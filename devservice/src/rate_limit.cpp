#include "rate_limit.h"

#include <algorithm>

namespace halcyr {

void WindowLimiter::forget_before(TimeMs now) {
  const TimeMs start = now - window_ms_;
  for (auto it = hits_.begin(); it != hits_.end();) {
    auto& times = it->second;
    while (!times.empty() && times.front() <= start) times.pop_front();
    it = times.empty() ? hits_.erase(it) : std::next(it);
  }
}

TimeMs WindowLimiter::wait(const std::string& key, TimeMs now) {
  forget_before(now);
  const auto it = hits_.find(key);
  if (it == hits_.end() || static_cast<int>(it->second.size()) < limit_) return 0;
  // The oldest counted request that must leave the window first.
  const TimeMs frees_at = it->second[it->second.size() - static_cast<std::size_t>(limit_)] + window_ms_;
  return std::max<TimeMs>(frees_at - now, 1);
}

void WindowLimiter::record(const std::string& key, TimeMs now) {
  auto& times = hits_[key];
  // Kept in order even if the clock was set back.
  times.insert(std::upper_bound(times.begin(), times.end(), now), now);
}

}  // namespace halcyr
