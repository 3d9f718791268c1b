/*
 * Builds a status answer by starting from a healthy one, letting the shaper with the chosen name
 * alter it, and patching the caller's overrides on top. One table holds both the names and the
 * shapers, so the list of accepted names cannot drift from what is implemented. Two failure
 * scenarios leave the answer untouched; separate predicates report them by comparing the name.
 */
#include "brain_scenarios.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace halcyr {

namespace {

constexpr TimeMs kMinute = 60 * 1000;
constexpr TimeMs kHour = 60 * kMinute;
constexpr TimeMs kDay = 24 * kHour;

using Json = nlohmann::json;
using Shaper = std::function<void(Json&, TimeMs)>;

// The base that shapers edit. Times are relative to now, so the index looks two hours old whenever
// it is asked for.
Json healthy_index(TimeMs now) {
  return {
      {"reachable", true},
      {"reason", ""},
      {"indexed_total", 1284},
      {"out_of_scope", 0},
      {"present", true},
      {"head_at", format_iso8601(now - 5 * kMinute)},
      {"indexed_at", format_iso8601(now - 2 * kHour)},
      {"files_behind", 0},
      {"reindex_state", "idle"},
      {"layout_ok", true},
      {"stale", false},
  };
}

// Table order is also the order in which the names are listed. The first three shapers do nothing:
// one is the base itself, the other two are recognised by the predicates below.
const std::vector<std::pair<std::string, Shaper>>& shapers() {
  static const std::vector<std::pair<std::string, Shaper>> table = {
      {"healthy", [](Json&, TimeMs) {}},
      {"service-down", [](Json&, TimeMs) {}},
      {"brain-error", [](Json&, TimeMs) {}},
      {"brain-unreachable",
       [](Json& j, TimeMs) {
         j["reachable"] = false;
         j["reason"] = "Retrieval did not answer the status call within 5 s.";
       }},
      {"never-indexed",
       [](Json& j, TimeMs) {
         j["indexed_total"] = 0;
         j["out_of_scope"] = 0;
         j["present"] = false;
         // The fields are removed, not set to null, so the reader meets an answer without these
         // keys.
         j.erase("head_at");
         j.erase("indexed_at");
         j.erase("layout_ok");
       }},
      {"rebuilding", [](Json& j, TimeMs) { j["reindex_state"] = "running"; }},
      {"rebuilding-missing",
       [](Json& j, TimeMs) {
         j["reindex_state"] = "running";
         j["present"] = false;
         j["rebuild_reason"] = "incomplete";
       }},
      {"index-missing",
       [](Json& j, TimeMs) {
         j["present"] = false;
         j["rebuild_reason"] = "absent";
       }},
      {"index-missing-deferred",
       [](Json& j, TimeMs) {
         j["present"] = false;
         j["rebuild_reason"] = "embed_model";
         j["reindex_state"] = "deferred";
       }},
      {"out-of-scope",
       [](Json& j, TimeMs) {
         j["layout_ok"] = false;
         // This count is what separates the scenario from the next one, which has the same
         // layout_ok but zero files out of scope.
         j["out_of_scope"] = 3;
       }},
      {"nothing-indexable",
       [](Json& j, TimeMs) {
         j["layout_ok"] = false;
         j["out_of_scope"] = 0;
       }},
      {"layout-reason",
       [](Json& j, TimeMs) {
         j["layout_ok"] = false;
         j["layout_reason"] =
             "The workspace has no brain layout file, so the build cannot tell what to index.";
       }},
      {"files-behind",
       [](Json& j, TimeMs now) {
         j["files_behind"] = 1;
         // Moves the index time from two hours to two days back, to agree with the files now
         // counted as behind.
         j["indexed_at"] = format_iso8601(now - 2 * kDay);
       }},
      {"files-behind-deferred",
       [](Json& j, TimeMs now) {
         j["files_behind"] = 12;
         j["indexed_at"] = format_iso8601(now - 2 * kDay);
         j["reindex_state"] = "deferred";
       }},
      {"stale",
       [](Json& j, TimeMs) {
         j["stale"] = true;
         j["reason"] = "The cloud snapshot is older than the last publish.";
       }},
      {"snapshot-unknown",
       [](Json& j, TimeMs) {
         j.erase("head_at");
         j.erase("indexed_at");
       }},
  };
  return table;
}

}  // namespace

// Built once from the table on first use; the reference stays valid for the rest of the program.
const std::vector<std::string>& brain_scenario_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& [name, _] : shapers()) out.push_back(name);
    return out;
  }();
  return names;
}

bool is_brain_scenario(std::string_view name) {
  const auto& names = brain_scenario_names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool health_is_down(const StatusScenario& scenario) { return scenario.brain == "service-down"; }

bool brain_status_fails(const StatusScenario& scenario) { return scenario.brain == "brain-error"; }

// A name without a table entry changes nothing, so the healthy answer remains.
Json brain_status(const StatusScenario& scenario, TimeMs now) {
  Json answer = healthy_index(now);
  for (const auto& [name, shape] : shapers()) {
    if (name == scenario.brain) shape(answer, now);
  }
  // Overrides come last so that they win over the scenario. A patch that is not an object would
  // replace the whole answer, hence the check.
  if (scenario.overrides.is_object()) answer.merge_patch(scenario.overrides);
  return answer;
}

}  // namespace halcyr
