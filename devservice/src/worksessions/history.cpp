/*
 * Turns stored engine events into plain text and facets, then builds the request timeline and the
 * two search lanes on top. Both readers parse each payload they visit and pass it to the same
 * extractor, so an event shape it does not know adds no dialogue, tools or files to either.
 * Nothing is cached or indexed: the work grows with the number of events in the session.
 */
#include "history.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace halcyr {

using json = nlohmann::json;

namespace {

constexpr std::size_t kExcerpt = 160;
constexpr std::size_t kMaxQueryWords = 16;

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Joins pieces with one space and ignores values that are not strings, which lets callers pass a
// null default for a missing field.
void add_text(std::string& to, const json& value) {
  if (!value.is_string()) return;
  if (!to.empty()) to += ' ';
  to += value.get<std::string>();
}

std::string excerpt(const std::string& text) {
  if (text.size() <= kExcerpt) return text;
  // The limit counts bytes, not characters. If the first byte to be dropped is a UTF-8
  // continuation byte, the cut moves back to the start of that character.
  std::size_t cut = kExcerpt;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
  return text.substr(0, cut) + "…";
}

json facets_of(const EventText& t) {
  return {{"tools", t.tools}, {"files", t.files}, {"agents", json::array()}, {"error_count", t.error ? 1 : 0}};
}

}  // namespace

// Handles two families of event: messages made of content blocks, and items that are started or
// completed. Unknown types return an empty EventText.
EventText event_text(const json& e) {
  EventText out;
  if (!e.is_object()) return out;
  const std::string type = e.value("type", "");
  if ((type == "assistant" || type == "user") && e.contains("message") && e["message"].is_object()) {
    const json& content = e["message"].value("content", json::array());
    if (!content.is_array()) return out;
    for (const auto& block : content) {
      if (!block.is_object()) continue;
      const std::string kind = block.value("type", "");
      if (kind == "text") {
        add_text(out.dialogue, block.value("text", json()));
        // Set only by a text block, so a user message that merely carries tool results does not
        // count as a request in the timeline.
        out.from_user = type == "user";
      } else if (kind == "tool_use") {
        out.tools.push_back(block.value("name", ""));
        const json input = block.value("input", json::object());
        if (input.is_object() && input.contains("file_path") && input["file_path"].is_string()) {
          out.files.push_back(input["file_path"]);
        }
      } else if (kind == "tool_result" && block.value("is_error", false)) {
        out.error = true;
      }
    }
  } else if (type == "assistant_delta") {
    add_text(out.dialogue, e.value("text", json()));
  } else if (type == "item_completed" || type == "item_started") {
    const json item = e.value("item", json::object());
    if (!item.is_object()) return out;
    const std::string kind = item.value("type", "");
    if (kind == "userMessage" || kind == "agentMessage") {
      add_text(out.dialogue, item.value("text", json()));
      out.from_user = kind == "userMessage";
    } else if (kind == "commandExecution") {
      out.tools.push_back("shell");
      if (item.contains("exitCode") && item["exitCode"].is_number() && item["exitCode"] != 0) out.error = true;
    } else if (kind == "fileChange" && item.contains("path") && item["path"].is_string()) {
      out.tools.push_back("edit");
      out.files.push_back(item["path"]);
    }
  } else if (type == "error" || type == "engine_error") {
    add_text(out.dialogue, e.value("text", json()));
    out.error = true;
  }
  return out;
}

// Walks from the newest event back. `limit` must be at least 1, since the last entry is read once
// the page is full.
TimelinePage timeline(const WorkSession& s, std::int64_t before_seq, std::size_t limit) {
  TimelinePage page;
  for (auto it = s.events.rbegin(); it != s.events.rend(); ++it) {
    if (before_seq > 0 && it->seq >= before_seq) continue;
    // Parsing without exceptions gives a discarded value for bad JSON; event_text sees no object
    // and returns empty, so the event is skipped.
    const json e = json::parse(it->payload, nullptr, false);
    const EventText t = event_text(e);
    if (!t.from_user || t.dialogue.empty()) continue;
    // Reached only when one more request exists beyond a full page, so the cursor is set only if
    // an older page has something. With limit 2 and requests at 3, 5 and 9, the page holds 9 and 5
    // and the cursor is 5.
    if (page.entries.size() == limit) {
      page.next_before_seq = page.entries.back()["seq"].get<std::int64_t>();
      break;
    }
    page.entries.push_back({{"seq", it->seq}, {"ts", format_iso8601(it->created_at)}, {"excerpt", excerpt(t.dialogue)}, {"source", "user"}});
  }
  return page;
}

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up count as word characters, which keeps accented and non-Latin UTF-8
    // letters whole; their case is not folded in the usual C locale.
    if (std::isalnum(u) || u >= 0x80) {
      word += static_cast<char>(std::tolower(u));
    } else if (!word.empty()) {
      out.push_back(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

std::string snippet_around(const std::string& text, const std::string& needle) {
  // Lower-casing works byte by byte and keeps the length, so an offset found in `hay` is valid in
  // `text`.
  const std::string hay = lower(text);
  const auto at = needle.empty() ? std::string::npos : hay.find(lower(needle));
  if (at == std::string::npos || text.size() <= kExcerpt) return excerpt(text);
  // Keeps up to 40 bytes before the match. A match at 200 in a 500-byte text gives the range 160
  // to 320. Both ends then move outwards to character borders, so the piece can slightly exceed
  // 160 bytes.
  std::size_t start = at > 40 ? at - 40 : 0;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  std::size_t end = std::min(text.size(), start + kExcerpt);
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  return (start > 0 ? "…" : "") + text.substr(start, end - start) + (end < text.size() ? "…" : "");
}

json search_history(const WorkSession& s, const std::string& query, bool semantic, std::size_t limit) {
  struct Hit {
    double score;
    // Points into the session's events, which must not change while the hits are in use.
    const StoredEvent* event;
    EventText text;
    std::string matched;
    std::string needle;
  };
  std::vector<Hit> hits;
  const std::string q = lower(query);
  auto query_words = words_of(query);
  std::size_t overflow = 0;
  // Only the first 16 words count in the semantic lane. The number left out goes into every hit as
  // lexeme_overflow; the exact lane still matches the whole query.
  if (query_words.size() > kMaxQueryWords) {
    overflow = query_words.size() - kMaxQueryWords;
    query_words.resize(kMaxQueryWords);
  }
  const std::set<std::string> wanted(query_words.begin(), query_words.end());
  for (const auto& stored : s.events) {
    const json e = json::parse(stored.payload, nullptr, false);
    EventText t = event_text(e);
    if (!semantic) {
      if (!t.dialogue.empty() && lower(t.dialogue).find(q) != std::string::npos) {
        // The sequence number serves as the score, so the shared sort puts the newest exact hit
        // first.
        hits.push_back({static_cast<double>(stored.seq), &stored, std::move(t), "dialogue", query});
        continue;
      }
      bool in_facets = false;
      for (const auto& name : t.tools) in_facets |= lower(name).find(q) != std::string::npos;
      for (const auto& name : t.files) in_facets |= lower(name).find(q) != std::string::npos;
      if (in_facets) hits.push_back({static_cast<double>(stored.seq), &stored, std::move(t), "facets", query});
      continue;
    }
    if (t.dialogue.empty() || wanted.empty()) continue;
    // Shared distinct words, then how often they occur, favouring short texts.
    std::map<std::string, int> counts;
    const auto words = words_of(t.dialogue);
    for (const auto& w : words) {
      if (wanted.contains(w)) ++counts[w];
    }
    if (counts.empty()) continue;
    int occurrences = 0;
    for (const auto& [w, n] : counts) occurrences += n;
    // Example: both of 2 wanted words found, 3 occurrences in a 20-word text, gives 2/2 + 0.1 * 3
    // / (1 + 1) = 1.15, plus the tiny share for the sequence number.
    const double score = static_cast<double>(counts.size()) / static_cast<double>(wanted.size()) +
                         0.1 * occurrences / (1.0 + static_cast<double>(words.size()) / 20.0) +
                         1e-9 * static_cast<double>(stored.seq);  // newer first on a tie
    // The map is ordered, so the snippet centres on the alphabetically first word that matched.
    hits.push_back({score, &stored, std::move(t), "semantic", counts.begin()->first});
  }
  // The exact lane lists the newest first; the semantic lane the best first.
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.score > b.score; });
  json out = json::array();
  for (const auto& h : hits) {
    if (out.size() == limit) break;
    const std::string ts = format_iso8601(h.event->created_at);
    const std::string text = h.text.dialogue.empty() ? "" : h.text.dialogue;
    std::string snip = snippet_around(text, h.needle);
    // A facet hit may have no dialogue at all; its file names, or failing those its tool names,
    // then stand in as the snippet.
    if (snip.empty()) {
      for (const auto& f : h.text.files) snip += (snip.empty() ? "" : ", ") + f;
      if (snip.empty()) for (const auto& n : h.text.tools) snip += (snip.empty() ? "" : ", ") + n;
    }
    out.push_back({{"seq_from", h.event->seq},
                   {"seq_to", h.event->seq},
                   {"ts_from", ts},
                   {"ts_to", ts},
                   {"snippet", snip},
                   {"facets", facets_of(h.text)},
                   {"lexeme_overflow", overflow},
                   {"matched", h.matched}});
  }
  return out;
}

}  // namespace halcyr
