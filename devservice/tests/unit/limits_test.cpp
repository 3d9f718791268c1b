// Request counting over a sliding window, and the bounded outbox.
#include <gtest/gtest.h>

#include "json_body.h"
#include "outbox.h"
#include "rate_limit.h"

namespace halcyr {
namespace {

TEST(WindowLimiter, CountsPerKeyOverASlidingWindow) {
  WindowLimiter limiter(3, 1000);
  for (TimeMs t : {0, 100, 200}) {
    EXPECT_EQ(limiter.wait("a", t), 0) << t;
    limiter.record("a", t);
  }
  EXPECT_EQ(limiter.wait("a", 300), 700);  // until the request at 0 leaves the window
  EXPECT_EQ(limiter.wait("b", 300), 0);    // keys are counted apart
  EXPECT_EQ(limiter.wait("a", 999), 1);
  EXPECT_EQ(limiter.wait("a", 1000), 0);  // the request at 0 has left the window
  limiter.record("a", 1000);
  EXPECT_EQ(limiter.wait("a", 1050), 50);  // now the request at 100 is the one to wait for
  limiter.set_limit(5);
  EXPECT_EQ(limiter.wait("a", 1050), 0);
  limiter.clear();
  limiter.set_limit(1);
  EXPECT_EQ(limiter.wait("a", 1050), 0);
}

TEST(WindowLimiter, AClockSetBackStillCounts) {
  WindowLimiter limiter(2, 1000);
  limiter.record("a", 5000);
  limiter.record("a", 4000);
  EXPECT_GT(limiter.wait("a", 4500), 0);
}

TEST(Outbox, KeepsTheNewestMailsUpToItsCapacity) {
  Outbox outbox(3);
  for (int i = 1; i <= 5; ++i) outbox.send("a@b.c", "code", std::to_string(i), i);
  ASSERT_EQ(outbox.mails().size(), 3u);
  EXPECT_EQ(outbox.mails().front().id, 3);
  EXPECT_EQ(outbox.mails().back().code, "5");
}

TEST(ControlCharacters, WhatATerminalCouldTakeForAnEscape) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"ada@example.com", false},
      {"zoë@exämple.com", false},  // other non-ASCII letters are fine
      {"a\x1b[2J@b.c", true},
      {"a\r@b.c", true},
      {"a\n@b.c", true},
      {"a\t@b.c", true},
      {std::string("a\0@b.c", 6), true},
      {"a\x7f@b.c", true},
      {"a\xc2\x9b" "2J@b.c", true},  // U+009B, the one-byte CSI
      {"a\xc2\xa0@b.c", false},      // U+00A0 is not a control
  };
  for (const auto& [text, control] : cases) EXPECT_EQ(has_control_characters(text), control) << text;
}

}  // namespace
}  // namespace halcyr
