/*
 * Supplies the service time and converts it to and from ISO 8601 text. A Clock holds only an
 * offset, added to the system time on each reading, so a clock that was set keeps running from
 * there. Parsing eats the text from the front with two small helpers and must use it up
 * completely.
 */
#include "clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace halcyr {

TimeMs system_now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TimeMs Clock::now() const { return system_now_ms() + offset_ms_; }

// Stores the distance to the system time, not the time itself. With the system at 1000, set(5000)
// keeps 4000, and 10 ms later now() gives 5010.
void Clock::set(TimeMs at) { offset_ms_ = at - system_now_ms(); }

std::string format_iso8601(TimeMs at) {
  TimeMs secs = at / 1000;
  TimeMs ms = at % 1000;
  // Division rounds towards zero, so times before 1970 need a borrow: -1 gives 0 s and -1 ms,
  // which becomes -1 s and 999 ms, or 23:59:59.999 on 31 December 1969.
  if (ms < 0) {
    ms += 1000;
    secs -= 1;
  }
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

namespace {

// Takes exactly n digits. On failure neither the text nor out has changed.
bool take_digits(std::string_view& s, std::size_t n, int& out) {
  if (s.size() < n) return false;
  int v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  s.remove_prefix(n);
  return true;
}

// Consumes nothing on a mismatch, which lets the parser try 'T' and then 't' at the same place.
bool take_char(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<TimeMs> parse_iso8601(std::string_view s) {
  int year, month, day, hour, minute, second;
  if (!take_digits(s, 4, year) || !take_char(s, '-') || !take_digits(s, 2, month) ||
      !take_char(s, '-') || !take_digits(s, 2, day) || !(take_char(s, 'T') || take_char(s, 't')) ||
      !take_digits(s, 2, hour) || !take_char(s, ':') || !take_digits(s, 2, minute) ||
      !take_char(s, ':') || !take_digits(s, 2, second)) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  int millis = 0;
  if (take_char(s, '.')) {
    // Weights run 100, 10, 1 and then 0: ".5" gives 500 and ".1239" gives 123, with further digits
    // read but without effect.
    int scale = 100;
    bool any = false;
    while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
      millis += (s.front() - '0') * scale;
      scale /= 10;
      s.remove_prefix(1);
      any = true;
    }
    if (!any) return std::nullopt;
  }
  int offset_minutes = 0;
  if (take_char(s, 'Z') || take_char(s, 'z')) {
  } else if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    const int sign = s.front() == '-' ? -1 : 1;
    s.remove_prefix(1);
    int oh, om;
    if (!take_digits(s, 2, oh) || !take_char(s, ':') || !take_digits(s, 2, om)) return std::nullopt;
    offset_minutes = sign * (oh * 60 + om);
  } else {
    return std::nullopt;
  }
  if (!s.empty()) return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // timegm reads the fields as UTC whatever the local zone. The offset is subtracted, so
  // 09:40+05:30 (330 minutes) becomes 04:10 UTC.
  const TimeMs secs = static_cast<TimeMs>(timegm(&tm)) - offset_minutes * 60;
  return secs * 1000 + millis;
}

}  // namespace halcyr
