/*
 * Shortens a transcript and keeps what the removed turns were about. A fold picks the oldest
 * messages, draws a one-line gist from each, finds one topic for their joined text and leaves a
 * marker in their place. The resulting Fold is then merged into the Memory entry of that topic,
 * from which the overview text and the JSON form are written. The functions keep no state of their
 * own; the caller holds the Memory between folds.
 */
#include "compaction.h"

#include <algorithm>
#include <cctype>

namespace halcyr {

namespace {

// Searches from the back, so an earlier mention of the same words survives. Everything from the
// note's start is dropped, but only if a closing bracket follows.
std::string strip_attachment_note(std::string text) {
  const auto at = text.rfind("[attached: ");
  if (at != std::string::npos && text.find(']', at) != std::string::npos) text.erase(at);
  return text;
}

// Cuts at a whole UTF-8 character no later than `limit` bytes.
std::string cut_utf8(const std::string& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte to be dropped. While it is a continuation byte the cut would split
  // a character, so the cut moves back.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  std::string out = text.substr(0, end);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // The ellipsis comes on top of the limit.
  return out + "…";
}

}  // namespace

// Takes the first line that is prose, strips its marks, then keeps its first sentence. Empty if
// the text has only blank lines, fences, tables or formulas.
std::string gist_of(const std::string& raw) {
  const std::string text = strip_attachment_note(raw);
  std::string line;
  bool in_fence = false;
  std::size_t pos = 0;
  // With no newline left, nl becomes the size and pos ends one past it, which stops the loop after
  // the last line.
  while (pos <= text.size()) {
    auto nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string l = text.substr(pos, nl - pos);
    pos = nl + 1;
    const auto first = l.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    l.erase(0, first);
    if (l.starts_with("```")) {
      in_fence = !in_fence;
      continue;
    }
    if (in_fence || l.starts_with("|") || l.starts_with("$$")) continue;
    line = l;
    break;
  }
  std::string plain;
  for (char c : line) {
    // Marks are dropped wherever they stand, even inside a word: "run_id" becomes "runid".
    if (c == '#' || c == '*' || c == '`' || c == '>' || c == '_') continue;
    if (c == '\t' || c == '\r') c = ' ';
    if (c == ' ' && (plain.empty() || plain.back() == ' ')) continue;
    plain.push_back(c);
  }
  while (!plain.empty() && plain.back() == ' ') plain.pop_back();
  for (std::size_t i = 0; i + 1 < plain.size(); ++i) {
    // The space is required so that "v1.2" does not end a sentence.
    if ((plain[i] == '.' || plain[i] == '?' || plain[i] == '!') && plain[i + 1] == ' ') {
      plain.erase(i + 1);
      break;
    }
  }
  return cut_utf8(plain, kGistChars);
}

Fold fold_messages(const nlohmann::json& messages, int keep) {
  Fold fold;
  std::vector<std::size_t> real;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (messages[i].value("who", "") != "compact") real.push_back(i);
  }
  // Signed, since fewer messages than keep gives a negative number. With 6 messages and keep 2, 4
  // are folded; a negative keep counts as 0.
  const long long to_fold = static_cast<long long>(real.size()) - std::max(keep, 0);
  if (to_fold <= 0) {
    fold.messages = messages;
    return fold;
  }
  const std::size_t first = real.front();
  const std::size_t last = real[static_cast<std::size_t>(to_fold) - 1];
  std::string joined;
  std::vector<std::string> assistant_gists;
  for (std::size_t k = 0; k < static_cast<std::size_t>(to_fold); ++k) {
    const auto& m = messages[real[k]];
    const std::string text = m.value("text", std::string());
    joined += text + " ";
    const std::string gist = gist_of(text);
    if (gist.empty()) continue;
    auto& into = m.value("who", "") == "user" ? fold.gists : assistant_gists;
    // A repeated gist keeps its first, oldest place.
    if (std::find(into.begin(), into.end(), gist) == into.end()) into.push_back(gist);
  }
  // Assistant gists serve only when no user turn gave one, and then just the first.
  if (fold.gists.empty() && !assistant_gists.empty()) fold.gists.push_back(assistant_gists.front());
  const Topic& topic = topic_of(joined);
  fold.topic_id = topic.id;
  fold.folded = static_cast<int>(to_fold);

  std::string marker_text = "Folded into memory under " + topic.label + ".";
  if (!fold.gists.empty()) {
    std::string about;
    for (const auto& g : fold.gists) about += (about.empty() ? "" : "; ") + g;
    marker_text += " About: " + cut_utf8(about, 280);
  }
  const nlohmann::json marker = {{"who", "compact"},
                                 {"text", marker_text},
                                 {"count", fold.folded},
                                 {"topic", topic_json(topic)}};
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (i == first) fold.messages.push_back(marker);
    // Earlier markers survive even inside the folded range. For marker, u1, a1, u2, a2 with keep
    // 2, the result is old marker, new marker, u2, a2.
    const bool folded = i >= first && i <= last && messages[i].value("who", "") != "compact";
    if (!folded) fold.messages.push_back(messages[i]);
  }
  return fold;
}

void merge_fold(Memory& memory, const Fold& fold, const std::string& title) {
  if (fold.folded == 0) return;
  MemoryEntry& entry = memory[fold.topic_id];
  entry.topic_id = fold.topic_id;
  std::vector<std::string> gists = fold.gists;
  // Guarantees at least one gist, which the summary below needs for back().
  if (gists.empty()) gists.push_back(cut_utf8(title, kGistChars));
  for (const auto& g : gists) {
    // Erasing first moves a repeated signal to the newest place instead of storing it twice.
    std::erase(entry.signals, g);
    entry.signals.push_back(g);
  }
  if (entry.signals.size() > kSignalsPerTopic) {
    entry.signals.erase(entry.signals.begin(),
                        entry.signals.end() - static_cast<std::ptrdiff_t>(kSignalsPerTopic));
  }
  // Counts repeated signals and those already trimmed, so it can exceed the number stored.
  entry.count += static_cast<std::int64_t>(gists.size());
  entry.chats += 1;
  const std::string chats = std::to_string(entry.chats) + (entry.chats == 1 ? " chat" : " chats");
  entry.summary =
      "Distilled from " + chats + ". Latest: “" + cut_utf8(title, 60) + "” — " + gists.back();
}

std::optional<std::string> picture_text(const Memory& memory) {
  if (memory.empty()) return std::nullopt;
  std::vector<const MemoryEntry*> order;
  for (const auto& [id, e] : memory) order.push_back(&e);
  // The stable sort leaves topics with equal counts in the map's order, by id, so the text is the
  // same each time.
  std::stable_sort(order.begin(), order.end(),
                   [](const MemoryEntry* a, const MemoryEntry* b) { return a->count > b->count; });
  auto part = [](const MemoryEntry& e) {
    return topic_by_id(e.topic_id).label + " (" + std::to_string(e.count) +
           (e.count == 1 ? " signal)" : " signals)");
  };
  std::string text = "Most of the work here is about " + part(*order.front());
  for (std::size_t i = 1; i < order.size(); ++i) {
    // Three topics read "A (5 signals), B (3 signals) and C (1 signal)".
    text += (i + 1 == order.size() ? " and " : ", ") + part(*order[i]);
  }
  text += ".";
  const auto& lead = *order.front();
  if (!lead.signals.empty())
    text += " Latest in " + topic_by_id(lead.topic_id).label + ": " + lead.signals.back();
  // A signal may bring its own end mark; this avoids a doubled one.
  if (!text.ends_with(".") && !text.ends_with("…") && !text.ends_with("?") && !text.ends_with("!"))
    text += ".";
  return text;
}

nlohmann::json memory_json(const Memory& memory) {
  auto out = nlohmann::json::object();
  for (const auto& [id, e] : memory) {
    auto signals = nlohmann::json::array();
    for (const auto& g : e.signals) signals.push_back({{"gist", g}});
    out[id] = {{"topic", topic_json(topic_by_id(id))},
               {"summary", e.summary},
               {"signals", signals},
               {"count", e.count}};
  }
  return out;
}

}  // namespace halcyr
