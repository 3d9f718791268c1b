/*
 * Makes up the results of gathering context and planning from the caller's arguments and fixed
 * tables, so the same brief gives the same answer each time. The brief is split into words, which
 * supply the subjects that gather_context invents items for and the cues by which plan_task picks
 * a kind of task. gather_stream_lines then turns a gathered result into the lines of a stream.
 * Markers in the brief, such as #plan-fail, force the failure paths. The only shared state is
 * constant tables built on first use.
 */
#include "intake.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

namespace halcyr {

namespace {

using json = nlohmann::json;

// A plain, case-sensitive search, so a marker works anywhere in the brief but only in lower case.
bool has(const std::string& text, const char* marker) { return text.find(marker) != std::string::npos; }

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The whole words of the brief, lower-cased, ASCII letters only.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  // The added space flushes a word that ends the text. Digits, punctuation and bytes of 0x80 and
  // above all end a word: "Fix login-page v2" gives fix, login, page, v. The unsigned type keeps
  // isalpha and tolower defined for such bytes.
  for (unsigned char c : text + " ") {
    if (std::isalpha(c) && c < 0x80) {
      word += static_cast<char>(std::tolower(c));
    } else if (!word.empty()) {
      out.push_back(word);
      word.clear();
    }
  }
  return out;
}

// Words of three letters or fewer need no entry, as subjects() drops them by length. With gather,
// fail and plan listed, the #gather-fail and #plan-fail markers add no subjects.
const std::set<std::string>& stop_words() {
  static const std::set<std::string> words = {
      "about", "after", "also", "before", "could", "every", "from", "have", "into", "make", "more",
      "need", "needs", "only", "over", "should", "some", "that", "their", "them", "then", "there",
      "these", "they", "this", "when", "where", "which", "while", "with", "would", "your", "gather",
      "fail", "plan", "please"};
  return words;
}

// Up to three distinct subject words of the brief, in the order they appear.
std::vector<std::string> subjects(const std::string& task) {
  std::vector<std::string> out;
  for (const auto& w : words_of(task)) {
    // "Fix the login page, then the login form" gives login, page, form: fix and the are too
    // short, then is a stop word, and the second login is a repeat.
    if (w.size() < 4 || stop_words().count(w) || std::find(out.begin(), out.end(), w) != out.end()) continue;
    out.push_back(w);
    if (out.size() == 3) break;
  }
  return out;
}

json item(const std::string& ref, const std::string& kind, const std::string& title, const std::string& locator,
          const std::string& content, double raw, const std::string& produced_by) {
  // One token per four bytes, rounded up and at least 1: 10 bytes count as 3, empty content as 1.
  const int tokens = std::max(1, static_cast<int>(std::ceil(content.size() / 4.0)));
  return {{"ref", ref},
          {"kind", kind},
          {"title", title},
          {"locator", locator},
          {"content", content},
          {"tokens", tokens},
          {"score", {{"raw", raw}, {"normalized", std::min(1.0, raw / 10.0)}}},
          {"produced_by", produced_by}};
}

// The cost is the full price; plan_task lowers it for the economy class.
struct PlanStepSpec {
  const char* action;
  const char* action_type;
  const char* model_id;
  double cost_usd;
};

struct TaskKind {
  const char* type;
  const char* label;
  const char* altitude;
  std::vector<const char*> cues;  // whole words that pick this kind
  std::vector<PlanStepSpec> steps;
};

// The order is a priority, because plan_task stops at the first kind with a matching cue: "fix the
// review page" is a code review. Cues must be lower-case ASCII letters, since that is all words_of
// produces.
const std::vector<TaskKind>& task_kinds() {
  static const std::vector<TaskKind> kinds = {
      {"B5", "code review", "L2", {"review", "audit", "diff"},
       {{"read_diff", "A1", "claude-haiku-4", 0.002},
        {"security_review", "B5", "claude-sonnet-4", 0.011},
        {"style_review", "D5", "gpt-5-mini", 0.003},
        {"verdict", "B2", "claude-opus-4", 0.018}}},
      {"D8", "frontend feature", "L3", {"ui", "frontend", "screen", "page", "button", "form"},
       {{"intake_brief", "A1", "claude-haiku-4", 0.002},
        {"ui_design / layout", "D8", "claude-sonnet-4", 0.012},
        {"implement_components", "D9", "gpt-5", 0.021},
        {"api_contract_review", "B3", "gemini-pro", 0.009},
        {"qa_pass", "E6", "gpt-5-mini", 0.004}}},
      {"E6", "defect fix", "L2", {"bug", "fix", "crash", "broken", "error"},
       {{"reproduce", "E6", "gpt-5-mini", 0.004},
        {"root_cause", "C2", "claude-opus-4", 0.019},
        {"patch", "D10", "gpt-5", 0.016},
        {"regression_tests", "E7", "claude-sonnet-4", 0.008}}},
      {"B6", "data change", "L3", {"schema", "migration", "migrate", "database", "sql", "data"},
       {{"schema_review", "B6", "claude-sonnet-4", 0.010},
        {"erd_update", "A3", "gemini-pro", 0.006},
        {"migration_script", "F4", "gpt-5", 0.015},
        {"data_checks", "E2", "deepseek-chat", 0.003}}},
  };
  return kinds;
}

// Has no cues because it is never searched for; it is the default when no other kind matches.
const TaskKind& general_kind() {
  static const TaskKind kind = {"A2", "design & build", "L3", {},
                                {{"intake_brief", "A1", "claude-haiku-4", 0.002},
                                 {"design_service_decomposition", "A2", "claude-opus-4", 0.021},
                                 {"implement", "D10", "gpt-5", 0.018},
                                 {"review_code", "B5", "claude-sonnet-4", 0.009}}};
  return kind;
}

}  // namespace

Gathered gather_context(const std::string& task, const std::optional<std::string>& epic,
                        const std::optional<std::string>& project) {
  Gathered out;
  const auto subject = subjects(task);
  json items = json::array();
  int code = 0, docs = 0, retrieval = 0;
  for (std::size_t i = 0; i < subject.size(); ++i) {
    const std::string& w = subject[i];
    const std::string root = project ? lower(*project) + "/" : std::string();
    const std::string file = root + "src/" + w + "/" + w + ".ts";
    // The raw score drops by one per subject, 9, 8, 7, so items rank in the order the brief names
    // them. The index in the ref keeps the code refs distinct.
    items.push_back(item("ci_code_" + std::to_string(i) + "_" + w, "code", file + ":1-60", file,
                         "export function " + w + "() {\n  // the " + w + " entry point\n}\n", 9.0 - i, "code"));
    ++code;
    // Only the first subject gets a document and an earlier run. A brief with three subjects and
    // an epic thus yields 3 code, 1 docs and 2 retrieval items.
    if (i == 0) {
      items.push_back(item("ci_doc_" + w, "doc", "docs/" + w + ".md", "docs/" + w + ".md",
                           "# " + w + "\n\nHow " + w + " works and why.\n", 6.5, "docs"));
      ++docs;
      items.push_back(item("ci_run_" + w, "prior_run", "Earlier run on " + w, "runs/" + w,
                           "An earlier run touched " + w + ".", 4.0, "retrieval"));
      ++retrieval;
    }
  }
  if (epic) {
    items.push_back(item("ci_spec_" + lower(*epic), "spec", "Epic " + *epic + " brief", "epics/" + *epic,
                         "The brief of epic " + *epic + ".", 8.0, "retrieval"));
    ++retrieval;
  }
  using std::chrono::milliseconds;
  // The counters must agree with the produced_by value of the items above. The order matters too:
  // the failure branch below reaches retrieval by its index, 2.
  out.sources = {{"code", "ok", code, milliseconds(180)},
                 {"docs", "ok", docs, milliseconds(140)},
                 {"retrieval", "ok", retrieval, milliseconds(220)},
                 {"prior_runs", "disabled", 0, milliseconds(60)}};
  if (has(task, "#gather-fail")) {
    out.sources[2].status = "unavailable";
    out.sources[2].n_found = 0;
    // The failed bundle carries no items at all, though the code and docs sources still report ok
    // with their counts.
    out.bundle = {{"ok", false}, {"error", "The context index is unavailable right now."}};
  } else {
    out.bundle = {{"ok", true}, {"items", items}};
  }
  // Independent of the failure marker, so a brief can ask for both.
  out.cut = has(task, "#gather-cut");
  return out;
}

std::vector<std::string> gather_stream_lines(const Gathered& gathered) {
  std::vector<std::string> lines;
  for (const auto& s : gathered.sources) {
    lines.push_back(json{{"event", "source"}, {"source", s.source}, {"status", s.status}, {"n_found", s.n_found}}.dump() + "\n");
  }
  // A cut result ends after the source lines, so the reader sees a stream that stops without its
  // bundle.
  if (!gathered.cut) {
    json bundle = gathered.bundle;
    bundle["event"] = "bundle";
    // Unlike the source lines, this last one has no newline, so a reader must also handle the text
    // left over when the stream ends.
    lines.push_back(bundle.dump());
  }
  return lines;
}

json plan_task(const std::string& task, const std::string& class_of_service) {
  if (has(task, "#plan-fail")) return {{"ok", false}, {"error", "The planner could not classify this brief."}};
  const auto words = words_of(task);
  // Points into static tables, so it stays valid after the loop.
  const TaskKind* kind = &general_kind();
  for (const auto& k : task_kinds()) {
    // Whole words are compared, so "fixes" does not match the cue "fix".
    const bool cued = std::any_of(k.cues.begin(), k.cues.end(), [&](const char* cue) {
      return std::find(words.begin(), words.end(), cue) != words.end();
    });
    if (cued) {
      kind = &k;
      break;
    }
  }
  // A cheaper class of service trades the biggest model for a smaller one.
  const bool economy = class_of_service == "economy";
  json steps = json::array();
  double cost = 0;
  int idx = 1;
  for (const auto& s : kind->steps) {
    std::string model = s.model_id;
    double step_cost = s.cost_usd;
    // Only steps on the biggest model change, at half their price. For a code review the 0.018
    // verdict becomes 0.009, and the total falls from 0.034 to 0.025.
    if (economy && model == "claude-opus-4") {
      model = "claude-sonnet-4";
      step_cost /= 2;
    }
    steps.push_back({{"idx", idx++}, {"action", s.action}, {"action_type", s.action_type}, {"model_id", model}});
    cost += step_cost;
  }
  // The cost is rounded to a tenth of a cent, which hides floating-point residue from the sum. Of
  // the tables above, only the frontend feature has more than four steps, so it alone reports
  // planned_by as llm.
  return {{"ok", true},
          {"task_type", kind->type},
          {"task_type_label", kind->label},
          {"altitude", kind->altitude},
          {"classified_by", "llm"},
          {"planned_by", steps.size() > 4 ? "llm" : "template"},
          {"allocated_by", "knapsack"},
          {"est_cost_usd", std::round(cost * 1000) / 1000},
          {"steps", steps}};
}

}  // namespace halcyr
