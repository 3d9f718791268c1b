#pragma once
// Folding a chat's older messages into workspace memory: the marker left in
// the transcript, the gists drawn from the folded turns, the memory entry of
// their topic, and the overview ("picture") written from all entries.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "topics.h"

namespace halcyr {

inline constexpr std::size_t kSignalsPerTopic = 8;
inline constexpr std::size_t kGistChars = 100;

struct Fold {
  nlohmann::json messages = nlohmann::json::array();  // the transcript after the fold
  int folded = 0;                                     // messages folded (0: nothing changed)
  std::string topic_id = "general";
  std::vector<std::string> gists;  // what the folded turns were about, oldest first
};

// Folds every message except compaction markers and the last `keep` ones into
// one "compact" marker placed where the first folded message was.
Fold fold_messages(const nlohmann::json& messages, int keep);

// One line saying what a turn was about: the first sentence or line of its text
// without Markdown marks or the attachment note, at most kGistChars long.
std::string gist_of(const std::string& text);

struct MemoryEntry {
  std::string topic_id;
  std::string summary;
  std::vector<std::string> signals;  // newest last, at most kSignalsPerTopic
  std::int64_t count = 0;            // signals folded under the topic so far
  std::int64_t chats = 0;            // folds that added to it
};

using Memory = std::map<std::string, MemoryEntry>;

// Adds a fold to the memory of its topic. `title` names the chat it came from.
void merge_fold(Memory& memory, const Fold& fold, const std::string& title);

// The overview of the whole memory; none when the memory is empty.
std::optional<std::string> picture_text(const Memory& memory);

// {topic id: {"topic", "summary", "signals": [{"gist"}], "count"}}
nlohmann::json memory_json(const Memory& memory);

}  // namespace halcyr
