/*
 * Stamps each mail with the next id; ids keep rising after clear(), so none returns.
 */
#include "outbox.h"

namespace halcyr {

const Mail& Outbox::send(std::string to, std::string subject, std::string code, TimeMs now) {
  mails_.push_back(Mail{next_id_++, std::move(to), std::move(subject), std::move(code), now});
  while (mails_.size() > capacity_) mails_.pop_front();
  return mails_.back();
}

}  // namespace halcyr
