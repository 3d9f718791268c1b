#pragma once
// Before a run: the context gathered for a task brief and the plan the
// service proposes for it. Both are deterministic in the brief, so tests and
// demos see the same answer every time.
//
// Markers in the brief steer the failures a client must survive:
//   "#gather-fail"  the gather answers a bundle that is not ok;
//   "#gather-cut"   the gather stream ends without a bundle (the plain gather
//                   answers 503);
//   "#plan-fail"    the plan answer is not ok.
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace halcyr {

struct GatherSource {
  std::string source;  // "code", "docs", "retrieval", "prior_runs"
  std::string status;  // "ok", "disabled", "unavailable"
  int n_found = 0;
  std::chrono::milliseconds delay{0};  // how long the source takes to answer
};

struct Gathered {
  std::vector<GatherSource> sources;
  nlohmann::json bundle;  // {"ok": true, "items": [...]} or {"ok": false, "error": ...}
  bool cut = false;       // the stream ends before the bundle
};

Gathered gather_context(const std::string& task, const std::optional<std::string>& epic,
                        const std::optional<std::string>& project);

// The plan of a brief: {"ok", "task_type", "task_type_label", "altitude",
// "classified_by", "planned_by", "allocated_by", "est_cost_usd", "steps"}.
nlohmann::json plan_task(const std::string& task, const std::string& class_of_service);

// The newline-delimited lines of a gather stream; the bundle line (when there
// is one) carries no line end.
std::vector<std::string> gather_stream_lines(const Gathered& gathered);

}  // namespace halcyr
