#pragma once
// The local mail catcher: mails the service "sends" are kept here (in memory only).
#include <string>
#include <vector>

#include "clock.h"

namespace halcyr {

struct Mail {
  int id = 0;
  std::string to;
  std::string subject;
  std::string code;
  TimeMs sent_at = 0;
};

class Outbox {
 public:
  const Mail& send(std::string to, std::string subject, std::string code, TimeMs now);
  const std::vector<Mail>& mails() const { return mails_; }
  void clear() { mails_.clear(); }

 private:
  std::vector<Mail> mails_;
  int next_id_ = 1;
};

}  // namespace halcyr
