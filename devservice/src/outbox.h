#pragma once
// The local mail catcher: mails the service "sends" are kept here (in memory only).
#include <string>
#include <cstddef>
#include <deque>

#include "clock.h"

namespace halcyr {

struct Mail {
  int id = 0;
  std::string to;
  std::string subject;
  std::string code;
  TimeMs sent_at = 0;
};

// The newest mails are kept; past the capacity the oldest are dropped.
inline constexpr std::size_t kOutboxCapacity = 500;

class Outbox {
 public:
  explicit Outbox(std::size_t capacity = kOutboxCapacity) : capacity_(capacity) {}
  const Mail& send(std::string to, std::string subject, std::string code, TimeMs now);
  const std::deque<Mail>& mails() const { return mails_; }
  void clear() { mails_.clear(); }

 private:
  std::size_t capacity_;
  std::deque<Mail> mails_;
  int next_id_ = 1;
};

}  // namespace halcyr
