#pragma once
// The scripted engine: answers a user turn with what a coding engine reports,
// in one of its two dialects, doing the work it reports for real in the
// session's worktree (reading a file, writing a note, running git).
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace halcyr {

// Where the engine notes each request (under notes/, so a close publishes it).
inline constexpr const char* kNotesFile = "notes/requests.md";

struct ScriptedEvent {
  nlohmann::json event;
  int delay_ms = 0;  // after the previous event
};

enum class Dialect { message, item };

// The item dialect for "openai/" models or when the text carries "[items]";
// the message dialect otherwise.
Dialect dialect_for(const std::string& model, const std::string& text);

struct TurnContext {
  std::filesystem::path worktree;
  std::string model;
  int turn_index = 0;  // turns played in this session before this one
  std::int64_t context_used = 0;
};

// Plays the tools of the turn at once and returns the events to report, paced.
std::vector<ScriptedEvent> script_turn(const TurnContext& context, const std::string& text);

}  // namespace halcyr
