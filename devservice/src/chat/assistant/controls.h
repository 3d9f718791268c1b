#pragma once
// Test controls of the simulated assistant: a delay before every send is
// answered, and a text that the next answer is made of exactly.
#include <optional>
#include <string>

namespace halcyr {

inline constexpr int kMaxAssistantLatencyMs = 60000;

struct AssistantControls {
  int latency_ms = 0;
  std::optional<std::string> next_text;

  // The text set for the next answer, cleared once taken.
  std::optional<std::string> take_next() {
    auto t = std::move(next_text);
    next_text.reset();
    return t;
  }
};

}  // namespace halcyr
