/*
 * Estimates a chat's context use from its messages alone, so the same transcript gives the same
 * reading and nothing has to be stored.
 */
#include "context_meter.h"

#include <algorithm>

#include "../../crypto.h"

namespace halcyr {

ContextReading read_context(const nlohmann::json& messages) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    // The last marker wins, so a compaction lowers the reading at once.
    if (messages[i].value("who", "") == "compact") start = i + 1;
  }
  long long turns = 0;
  long long chars = 0;
  for (std::size_t i = start; i < messages.size(); ++i) {
    const auto& m = messages[i];
    if (m.value("who", "") != "user") ++turns;
    chars += static_cast<long long>(m.value("text", std::string()).size());
  }
  ContextReading r;
  // Four assistant turns and 3000 bytes of text give 4 + 56 + 10 = 70, just enough for the
  // suggestion.
  const long long pct = kContextBasePct + kContextPctPerTurn * turns + chars / kContextCharsPerPct;
  r.pct = static_cast<int>(std::clamp<long long>(pct, 0, 99));
  r.estimated = turns == 0;
  // Long user text alone never triggers the suggestion.
  r.compact_suggested = !r.estimated && r.pct >= kCompactSuggestedPct;
  return r;
}

nlohmann::json context_json(const std::string& session_id, const nlohmann::json& messages) {
  const ContextReading r = read_context(messages);
  nlohmann::json ctx = {
      {"pct", r.pct}, {"estimated", r.estimated}, {"compact_suggested", r.compact_suggested}};
  if (r.compact_suggested) {
    // Adding a message changes the hashed count and so the token.
    ctx["compact_token"] =
        "ctk_" + sha256_hex(session_id + ":" + std::to_string(messages.size())).substr(0, 20);
  }
  return ctx;
}

}  // namespace halcyr
