#pragma once
// The simulated assistant: a deterministic Markdown answer chosen by words in
// the operator's text, so every kind of rich answer can be asked for.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr {

// The kinds of answer, in the order their sections appear when several are asked.
enum class AnswerKind {
  table,
  math,
  code,
  long_text,
  diagram,
  erd,
  sequence,
  flowchart,
  class_diagram,
  pie,
  xychart,
  chart,
  boxes,
  broken_diagram,
  payload,
  links,
};

// The name a kind is documented under ("table", "class diagram", ...).
std::string kind_name(AnswerKind kind);

// The kinds the words of `text` ask for, each once, in section order. Words
// are runs of ASCII letters and digits, compared in lower case; "class diagram"
// and "broken diagram" are two-word phrases whose "diagram" asks for nothing else.
std::vector<AnswerKind> kinds_asked(std::string_view text);

struct AttachmentNote {
  std::string name;
  std::string mime;
  long long size_bytes = 0;
};

struct Reply {
  std::string text;                               // Markdown
  nlohmann::json acts = nlohmann::json::array();  // [{"l", "h", "p"?, "ic"?}]
};

// The answer to one operator turn.
Reply reply_to(std::string_view text, const std::vector<AttachmentNote>& attachments);

}  // namespace halcyr
