#pragma once
// The fixed topic table chats and memory are grouped by, and the rule that
// picks a text's topic (the same rule the interface applies to its chat list).
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr {

struct Topic {
  std::string id;
  std::string label;
  std::string colour;
  std::string icon;
  std::vector<std::string> keywords;  // empty for the fallback
};

// In the order they are tested; the last one ("general") is the fallback.
const std::vector<Topic>& topics();
const Topic& topic_by_id(std::string_view id);  // "general" for an unknown id
// Lower-cases, replaces every tag ("<", anything but ">", ">") by a space, and
// returns the first topic with a keyword found in the text.
const Topic& topic_of(std::string_view text);

// {"id", "label", "c", "ic"} as the wire carries a topic.
nlohmann::json topic_json(const Topic& topic);

}  // namespace halcyr
