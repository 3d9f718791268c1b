/*
 * Holds the fixed topic table and finds a text's topic by searching for keywords. topic_of cleans
 * the text, then walks the table in order, so an earlier topic wins over a later one. Both lookups
 * return references into one static table that lives until the program ends.
 */
#include "topics.h"

#include <cctype>

namespace halcyr {

// Keywords must be lower case, since they are sought in lower-cased text. "general" has to stay
// last because both lookups fall back to back().
const std::vector<Topic>& topics() {
  static const std::vector<Topic> table = {
      {"drift",
       "Specs & drift",
       "#71BEFD",
       "flow",
       {"drift", "conformance", "spec", "atlas", "sync", "extract", "review", "canonical"}},
      {"debug",
       "Diagnostics",
       "#FFC53D",
       "spark",
       {"diagnose", "fail", "5xx", "incident", "bug", "error", "fix", "broke", "crash", "latency",
        "pool", "deploy"}},
      {"project",
       "Projects & launches",
       "#3ED3C9",
       "box",
       {"project", "launch", "rollout", "ship", "epic", "milestone", "tenant"}},
      {"routing",
       "Models & routing",
       "#7C8CF8",
       "search",
       {"model", "route", "source", "tool", "connect", "gpt", "opus", "gemini", "vector", "lumvec",
        "postgres"}},
      {"general", "General", "#6f93b8", "logo", {}},
  };
  return table;
}

const Topic& topic_by_id(std::string_view id) {
  for (const auto& t : topics()) {
    if (t.id == id) return t;
  }
  return topics().back();
}

const Topic& topic_of(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      const auto close = text.find('>', i + 1);
      // "<>" and an unclosed "<" are not tags and are kept as plain characters.
      if (close != std::string_view::npos && close > i + 1) {
        // The space stops the text on both sides from joining into a keyword: "sp<b>ec" becomes
        // "sp ec".
        plain.push_back(' ');
        i = close;
        continue;
      }
    }
    plain.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))));
  }
  for (const auto& t : topics()) {
    for (const auto& k : t.keywords) {
      // Substrings count, so "tools" matches "tool". "fix the spec" is drift, not debug, because
      // drift is tested first.
      if (plain.find(k) != std::string::npos) return t;
    }
  }
  return topics().back();
}

nlohmann::json topic_json(const Topic& topic) {
  return {{"id", topic.id}, {"label", topic.label}, {"c", topic.colour}, {"ic", topic.icon}};
}

}  // namespace halcyr
