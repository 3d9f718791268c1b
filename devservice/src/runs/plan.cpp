/*
 * Turns a create-run body into the ordered stages of a run and a title for it. The stages come
 * from the first source that has some: the body, the flow's action nodes, or a built-in plan.
 * Whichever it was, one shared pass then fills in missing action names, adds a suffix to repeated
 * ones and marks the stages that are to fail. That pass has to run last, as it works on the
 * finished list and uses each stage's position.
 */
#include "plan.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace halcyr {

namespace {

using json = nlohmann::json;

// Unlike json::value, which throws when the stored type differs, this gives the fallback for null
// or a number as well as for a missing field.
std::string text_or(const json& object, const char* name, std::string fallback = {}) {
  auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Reduces the accepted forms of a gate to one: true means "repo_write", a non-empty string is
// taken as it stands, and false, null, "" or no field mean no gate.
std::optional<std::string> gate_of(const json& object) {
  auto it = object.find("gate");
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (it->is_boolean()) return it->get<bool>() ? std::optional<std::string>("repo_write") : std::nullopt;
  if (it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
  return std::nullopt;
}

std::string first_line(const std::string& text, std::size_t max) {
  // Without a newline find() gives npos, and substr then takes the whole text.
  std::string line = text.substr(0, text.find('\n'));
  if (line.size() > max) line = line.substr(0, max) + "…";
  return line;
}

// Matches the marker anywhere in the text. "#gather-fail" and "#plan-fail" do not contain it, so
// those markers do not fail a stage.
bool asks_to_fail(const std::string& text) { return text.find("#fail") != std::string::npos; }

std::vector<StagePlan> default_stages() {
  return {
      {"intake", "Intake", "personal-secretary", std::string("llama-3.3"), "Triage the request."},
      {"design", "Design", "briefwarden", std::string("canonry"), "Gather the context and write the design."},
      {"implement", "Implement", "frontend-engineer", std::string("gpt-5.5"),
       "Make the change in the repository.", std::string("repo_write")},
      {"review", "Review", "go-code-reviewer", std::string("claude-opus-4"), "Review the change."},
  };
}

}  // namespace

std::string action_slug(const std::string& title) {
  std::string out;
  // The unsigned type matters: std::isalnum is undefined for negative values, which a plain char
  // can hold for non-ASCII bytes.
  for (unsigned char c : title) {
    if (std::isalnum(c)) {
      out += static_cast<char>(std::tolower(c));
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.substr(0, 48);
}

PlannedRun plan_run(const json& body, const std::optional<FlowRecord>& flow) {
  PlannedRun out;
  out.plan.task = text_or(body, "task");
  std::vector<json> flow_actions;
  if (flow) {
    for (const auto& node : flow->graph.value("nodes", json::array())) {
      if (node.is_object() && node.value("type", "") == "action") flow_actions.push_back(node);
    }
  }
  auto stages = body.find("stages");
  if (stages != body.end() && stages->is_array() && !stages->empty()) {
    // Equal counts are taken to mean that stages and action nodes pair up by position. With nodes
    // a and b, two stages without node_id become "flow:a" and "flow:b", while three get slugs of
    // their titles. Without a flow this is false, because stages is not empty here, so
    // flow_actions[i] stays in range.
    const bool matches_flow = flow_actions.size() == stages->size();
    for (std::size_t i = 0; i < stages->size(); ++i) {
      const json& s = (*stages)[i];
      StagePlan p;
      p.label = text_or(s, "title");
      // A stage naming its flow node is that node's step, whatever the order
      // of the stored flow (which may be older than the graph being run).
      if (auto node = text_or(s, "node_id"); !node.empty()) {
        p.action = "flow:" + node;
      } else {
        p.action = matches_flow ? "flow:" + text_or(flow_actions[i], "id") : action_slug(p.label);
      }
      p.agent = text_or(s, "agent_id");
      if (auto m = text_or(s, "model_id"); !m.empty()) p.model = m;
      p.brief = text_or(s, "brief");
      p.gate = gate_of(s);
      // Comes after the action is chosen, so a cap is shown as the label but is never turned into
      // a slug.
      if (p.label.empty()) p.label = text_or(s, "cap");
      out.plan.stages.push_back(std::move(p));
    }
  } else if (!flow_actions.empty()) {
    for (const json& node : flow_actions) {
      StagePlan p;
      p.action = "flow:" + text_or(node, "id");
      p.label = text_or(node, "cap");
      p.agent = text_or(node, "agent");
      auto models = node.find("models");
      // Only the first model is used. The emptiness test has to precede [0], which is undefined on
      // an empty const array.
      if (models != node.end() && models->is_array() && !models->empty() && (*models)[0].is_string()) {
        p.model = (*models)[0].get<std::string>();
      }
      p.brief = text_or(node, "brief");
      p.gate = gate_of(node);
      out.plan.stages.push_back(std::move(p));
    }
  } else {
    out.plan.stages = default_stages();
  }

  // Actions name the steps: make them present and distinct.
  std::set<std::string> seen;
  for (std::size_t i = 0; i < out.plan.stages.size(); ++i) {
    StagePlan& p = out.plan.stages[i];
    if (p.action.empty()) p.action = "stage-" + std::to_string(i + 1);
    // insert() reports false for a name already taken, and the 1-based position is then appended:
    // two stages titled "Test" become "test" and "test-2".
    if (!seen.insert(p.action).second) {
      p.action += "-" + std::to_string(i + 1);
      seen.insert(p.action);
    }
    if (asks_to_fail(p.brief)) p.fails = true;
  }
  if (asks_to_fail(out.plan.task) && !out.plan.stages.empty()) {
    // The clamp picks index 1, or 0 when there is a single stage. The emptiness test above keeps
    // size() - 1 from wrapping around.
    out.plan.stages[std::min<std::size_t>(1, out.plan.stages.size() - 1)].fails = true;
  }

  // The title falls through from the body's flow_title to the stored flow's title, then the task's
  // first line, then a fixed text. A task of "Add tests\nfor login" gives "Add tests".
  out.title = text_or(body, "flow_title");
  if (out.title.empty() && flow) out.title = flow->title;
  if (out.title.empty()) out.title = first_line(out.plan.task, 60);
  if (out.title.empty()) out.title = "Ad-hoc task";
  return out;
}

}  // namespace halcyr
