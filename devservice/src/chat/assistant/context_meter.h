#pragma once
// How full the simulated model context of a chat is. Only messages after the
// last compaction marker count: every assistant turn costs a fixed share and
// every 300 characters of text one percent more.
#include <nlohmann/json.hpp>
#include <string>

namespace halcyr {

inline constexpr int kContextBasePct = 4;
inline constexpr int kContextPctPerTurn = 14;
inline constexpr int kContextCharsPerPct = 300;
inline constexpr int kCompactSuggestedPct = 70;

struct ContextReading {
  int pct = 0;            // 0..99
  bool estimated = true;  // no assistant turn counted yet
  bool compact_suggested = false;
};

ContextReading read_context(const nlohmann::json& messages);

// The chat's `ctx` as the wire carries it; `compact_token` only while
// compaction is suggested, tied to the chat and its message count.
nlohmann::json context_json(const std::string& session_id, const nlohmann::json& messages);

}  // namespace halcyr
