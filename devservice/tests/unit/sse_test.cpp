// The event-stream format: encoding, Last-Event-ID and the piece cutter of the
// split test control.
#include <gtest/gtest.h>

#include "http/sse.h"

namespace halcyr {
namespace {

// The line end is a parameter, so LF and CR LF streams share one encoder.
TEST(SseEncoder, WritesIdEventAndOneDataLinePerLine) {
  struct Case {
    std::string type;
    std::int64_t id;
    std::string data, eol, want;
  };
  // A negative id leaves out the id line. Data is split at LF and at CR LF alike, and empty data
  // still gets one data line.
  const Case cases[] = {
      {"step.started", 7, R"({"a":1})", "\n", "id: 7\nevent: step.started\ndata: {\"a\":1}\n\n"},
      {"run.failed", 12, "{}", "\r\n", "id: 12\r\nevent: run.failed\r\ndata: {}\r\n\r\n"},
      {"x", -1, "{}", "\n", "event: x\ndata: {}\n\n"},
      {"x", 1, "one\ntwo\r\nthree", "\n", "id: 1\nevent: x\ndata: one\ndata: two\ndata: three\n\n"},
      {"x", 1, "", "\n", "id: 1\nevent: x\ndata: \n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(sse_event(c.type, c.id, c.data, c.eol), c.want) << c.data;
  EXPECT_EQ(sse_comment("keep-alive"), ": keep-alive\n\n");
  EXPECT_EQ(sse_comment("a\nb", "\r\n"), ": a\r\n: b\r\n\r\n");
}

TEST(SseEncoder, LastEventIdIsMissingWhenEmptyAndOnlyDigitsOtherwise) {
  // The limit is eighteen digits: 10^18 is refused although an int64 could hold it, so parsing
  // stays well clear of overflow.
  const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
      {"", 0},        {"  ", 0},           {"0", 0},
      {"42", 42},     {" 42 ", 42},        {"999999999999999999", 999999999999999999},
      {"-1", std::nullopt}, {"4a", std::nullopt}, {"1.5", std::nullopt},
      {"1000000000000000000", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_last_event_id(text), want) << text;
}

TEST(SseEncoder, PiecesRejoinToTheTextAndCutBetweenCrAndLf) {
  const std::string text = sse_event("step.output", 3, R"({"delta":"hello"})", "\r\n");
  for (std::size_t width : {1u, 2u, 7u, 64u, 1000u}) {
    const auto pieces = cut_pieces(text, width);
    std::string joined;
    for (const auto& p : pieces) {
      EXPECT_LE(p.size(), width);
      joined += p;
      // A one-byte piece cannot hold both CR and LF, so the check starts at two.
      if (p.size() > 1) EXPECT_EQ(p.find("\r\n"), std::string::npos) << "a CR LF was kept together";
    }
    EXPECT_EQ(joined, text);
    std::size_t cr_ends = 0;
    for (const auto& p : pieces) cr_ends += !p.empty() && p.back() == '\r';
    // The event has four line ends: after id, event and data, and the blank line that closes it.
    // Each CR must therefore be the last byte of its piece, even at width 1000, where nothing else
    // forces a cut.
    EXPECT_EQ(cr_ends, 4u) << width;  // every line end of the event is split
  }
}

}  // namespace
}  // namespace halcyr
