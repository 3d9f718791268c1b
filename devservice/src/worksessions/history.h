#pragma once
// Reading a session's stored history: the user's requests over time (the
// timeline) and search, in two lanes. The exact lane finds the words as typed in
// what was said and in tool and file names; the semantic lane is a simple local
// ranking by shared words (no model), good enough to find a turn by its topic.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store.h"

namespace halcyr {

// What an event says, as text, and what it touched.
struct EventText {
  std::string dialogue;  // user and assistant words
  bool from_user = false;
  std::vector<std::string> tools;
  std::vector<std::string> files;
  bool error = false;
};
EventText event_text(const nlohmann::json& event);

struct TimelinePage {
  nlohmann::json entries = nlohmann::json::array();  // newest first: seq, ts, excerpt, source
  std::int64_t next_before_seq = 0;                  // 0 when there is no older page
};
// The user's requests before `before_seq` (all when 0), newest first.
TimelinePage timeline(const WorkSession& session, std::int64_t before_seq, std::size_t limit);

// The words of a text, lower-cased (letters and digits; others split).
std::vector<std::string> words_of(std::string_view text);
// At most 160 characters of `text` around the first match of `needle` (any case), with "…" where cut.
std::string snippet_around(const std::string& text, const std::string& needle);

// Hits, best first: each seq_from, seq_to, ts_from, ts_to, snippet, facets, lexeme_overflow, matched.
nlohmann::json search_history(const WorkSession& session, const std::string& query, bool semantic,
                              std::size_t limit);

}  // namespace halcyr
