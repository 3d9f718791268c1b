/*
 * Turns an operator's message into a canned Markdown reply. reply_to splits the text into
 * lower-case words, maps words and two-word phrases to answer kinds, and joins the fixture section
 * of each kind in enum order. When no word asks for a kind, the text's topic picks a general reply
 * instead. Attachments are only listed by name, type and size at the top of the reply; they do not
 * affect which answer is chosen.
 */
#include "simulator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "fixtures.h"
#include "topics.h"

namespace halcyr {

namespace {

struct Word {
  std::string_view word;
  AnswerKind kind;
};

// Entries are compared with whole lower-case words, so a plural needs its own entry, and one
// holding a capital or a space would never match.
constexpr std::array kWords = {
    Word{"table", AnswerKind::table},       Word{"tables", AnswerKind::table},
    Word{"math", AnswerKind::math},         Word{"maths", AnswerKind::math},
    Word{"tex", AnswerKind::math},          Word{"latex", AnswerKind::math},
    Word{"code", AnswerKind::code},         Word{"long", AnswerKind::long_text},
    Word{"diagram", AnswerKind::diagram},   Word{"diagrams", AnswerKind::diagram},
    Word{"mermaid", AnswerKind::diagram},   Word{"erd", AnswerKind::erd},
    Word{"sequence", AnswerKind::sequence}, Word{"flowchart", AnswerKind::flowchart},
    Word{"pie", AnswerKind::pie},           Word{"xychart", AnswerKind::xychart},
    Word{"chart", AnswerKind::chart},       Word{"charts", AnswerKind::chart},
    Word{"boxes", AnswerKind::boxes},       Word{"payload", AnswerKind::payload},
    Word{"tracker", AnswerKind::payload},   Word{"links", AnswerKind::links},
    Word{"link", AnswerKind::links},
};

// Matches only when the two words are neighbours in the split text; punctuation between them does
// not matter.
struct Phrase {
  std::string_view first, second;
  AnswerKind kind;
};

constexpr std::array kPhrases = {
    Phrase{"class", "diagram", AnswerKind::class_diagram},
    Phrase{"broken", "diagram", AnswerKind::broken_diagram},
    Phrase{"broken", "diagrams", AnswerKind::broken_diagram},
};

// Everything that is not a letter or digit separates words: "Class-diagram, please!" gives
// "class", "diagram", "please".
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  for (char c : text) {
    // The cast is needed because the cctype functions are undefined for negative char values,
    // which UTF-8 bytes can be.
    if (std::isalnum(static_cast<unsigned char>(c))) {
      current.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    } else if (!current.empty()) {
      words.push_back(std::move(current));
      current.clear();
    }
  }
  // Text that ends in a letter or digit has no separator to flush its last word.
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

// Uses steps of 1024 with one decimal above bytes: 1023 gives "1023 B", 1536 gives "1.5 KB" and
// 5242880 gives "5.0 MB".
std::string size_text(long long bytes) {
  char buf[32];
  if (bytes < 1024) return std::to_string(bytes) + " B";
  if (bytes < 1048576) {
    std::snprintf(buf, sizeof buf, "%.1f KB", static_cast<double>(bytes) / 1024.0);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1048576.0);
  }
  return buf;
}

// "p" and "ic" are left out when unset, so a reader has to take a missing key as not primary or no
// icon.
nlohmann::json act(std::string label, std::string href, bool primary, std::string icon) {
  nlohmann::json a = {{"l", std::move(label)}, {"h", std::move(href)}};
  if (primary) a["p"] = 1;
  if (!icon.empty()) a["ic"] = std::move(icon);
  return a;
}

// The friendly answer when no kind is asked for, shaped by the text's topic.
Reply general_reply(std::string_view text) {
  const Topic& topic = topic_of(text);
  Reply r;
  // These ids must stay equal to the ones in the topic table; a topic without a branch here falls
  // through to the greeting.
  if (topic.id == "drift") {
    r.text =
        "Good call — drift is cheapest to catch at review time.\n\n"
        "Here is how I would wire it:\n\n"
        "1. **Extract** the contract from the merge request (OpenAPI, schema files, docs).\n"
        "2. **Compare** it with the canonical spec in the atlas and list every mismatch.\n"
        "3. **Sync** the docs when the change is intended, or flag the review when it is not.\n\n"
        "I can draft that as a flow with a review gate before anything is written back.";
    r.acts = {act("Open the flow editor", "/flow", true, "flow"),
              act("See recent runs", "/runs", false, "")};
  } else if (topic.id == "debug") {
    r.text =
        "Let's narrow it down. A 5xx burst right after a deploy usually means one of three "
        "things:\n\n"
        "- a **config or secret** that the new build reads differently;\n"
        "- a **connection pool** sized for the old traffic shape;\n"
        "- a **dependency** that changed its contract.\n\n"
        "I'd send log triage to a fast engine and the diff reading to a careful one, then propose "
        "a fix "
        "behind an approval gate.";
    r.acts = {act("Start a diagnosis run", "/flow", true, "spark"),
              act("Open runs", "/runs", false, "")};
  } else if (topic.id == "project") {
    r.text =
        "Happy to set that up. A launch works best as one project with a few epics:\n\n"
        "- **Readiness** — checks, load tests, runbooks;\n"
        "- **Rollout** — tenant waves with a pause between each;\n"
        "- **Follow-up** — metrics check and clean-up.\n\n"
        "Each epic gets its own flows, so you can see progress per wave.";
    r.acts = {act("Create the project", "/projects", true, "box")};
  } else if (topic.id == "routing") {
    r.text =
        "Right now I can route a step to any model or tool connected in this workspace: the hosted "
        "models, the coding engines on your paired machines, and the data sources you connected "
        "(vector stores, Postgres, the tracker).\n\n"
        "Routing keeps the routes that worked: a step type that succeeded with one model is tried "
        "there first next time.";
    r.acts = {act("Open models", "/models", true, "search")};
  } else {
    // The starred words are ones kWords knows, so change both together.
    r.text =
        "Hi! I'm Halcyr. Tell me a task and I'll plan the graph of work, pick the best engine for "
        "each "
        "step, and run it — keeping what works.\n\n"
        "You can also ask me for a *table*, some *math*, *code*, a *long* answer, a *diagram*, a "
        "*chart*, *boxes*, a tracker *payload* or *links* to see how answers render.";
  }
  return r;
}

}  // namespace

// The switch has no default, which lets compiler warnings point out a newly added kind that lacks
// a name.
std::string kind_name(AnswerKind kind) {
  switch (kind) {
    case AnswerKind::table:
      return "table";
    case AnswerKind::math:
      return "math";
    case AnswerKind::code:
      return "code";
    case AnswerKind::long_text:
      return "long";
    case AnswerKind::diagram:
      return "diagram";
    case AnswerKind::erd:
      return "erd";
    case AnswerKind::sequence:
      return "sequence";
    case AnswerKind::flowchart:
      return "flowchart";
    case AnswerKind::class_diagram:
      return "class diagram";
    case AnswerKind::pie:
      return "pie";
    case AnswerKind::xychart:
      return "xychart";
    case AnswerKind::chart:
      return "chart";
    case AnswerKind::boxes:
      return "boxes";
    case AnswerKind::broken_diagram:
      return "broken diagram";
    case AnswerKind::payload:
      return "payload";
    case AnswerKind::links:
      return "links";
  }
  return "general";
}

// Phrases are matched before single words so that they can claim their second word. "class diagram
// and a table" marks "diagram" as used, the second pass then adds only table, and sorting gives
// table, class_diagram.
std::vector<AnswerKind> kinds_asked(std::string_view text) {
  const auto words = words_of(text);
  std::vector<bool> used(words.size(), false);
  std::vector<AnswerKind> kinds;
  auto add = [&](AnswerKind k) {
    if (std::find(kinds.begin(), kinds.end(), k) == kinds.end()) kinds.push_back(k);
  };
  // Written as i + 1 < size because size() - 1 would wrap around for an empty list.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    for (const auto& p : kPhrases) {
      if (words[i] == p.first && words[i + 1] == p.second) {
        add(p.kind);
        used[i + 1] = true;
      }
    }
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (used[i]) continue;
    for (const auto& w : kWords) {
      if (words[i] == w.word) add(w.kind);
    }
  }
  // Enum values follow declaration order, so reordering AnswerKind reorders the sections of a
  // reply.
  std::sort(kinds.begin(), kinds.end());
  return kinds;
}

// The attachment list is built first because it leads both the general reply and the one made of
// sections.
Reply reply_to(std::string_view text, const std::vector<AttachmentNote>& attachments) {
  std::string received;
  if (!attachments.empty()) {
    received = attachments.size() == 1
                   ? "I received one file:\n\n"
                   : "I received " + std::to_string(attachments.size()) + " files:\n\n";
    for (const auto& a : attachments) {
      received += "- `" + a.name + "` — " + a.mime + ", " + size_text(a.size_bytes) + "\n";
    }
    received += "\n";
  }
  const auto kinds = kinds_asked(text);
  if (kinds.empty()) {
    Reply r = general_reply(text);
    r.text = received + r.text;
    return r;
  }
  Reply r;
  std::string names;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    // Joins names as in "table, math and code": the last one is preceded by " and ", the middle
    // ones by a comma.
    if (i > 0) names += i + 1 == kinds.size() ? " and " : ", ";
    names += kind_name(kinds[i]);
  }
  r.text = received + "Here you go — " + names + ".\n";
  for (const auto k : kinds) {
    // The text ends in a newline at this point, so one more makes the blank line that separates
    // Markdown blocks. The check after the fixture restores that condition for the next round.
    r.text += "\n";
    r.text += fixture(k);
    if (!r.text.ends_with("\n")) r.text += "\n";
    // Only the links answer carries buttons; for the other kinds acts stays an empty array.
    if (k == AnswerKind::links) {
      r.acts = {act("Open the run", "/runs/run_demo_1", true, "flow"),
                act("Memory", "/memory", false, "logo"), act("Models", "/models", false, "search")};
    }
  }
  while (r.text.ends_with("\n")) r.text.pop_back();
  return r;
}

}  // namespace halcyr
