#pragma once
// From a create-run body (and the flow it names, when the service has it) to
// the stages the simulator plays.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "../flows/store.h"
#include "simulator.h"

namespace halcyr {

struct PlannedRun {
  RunPlan plan;
  std::string title;
};

// `body` has been checked for field types. Stages come from the body's
// `stages` (a stage with a `node_id` is the flow step of that node), else from the flow's action nodes, else the default plan of an
// ad-hoc task (intake, design, implement behind a repo_write gate, review).
// "#fail" in the task fails the second stage; in a stage's brief, that stage.
PlannedRun plan_run(const nlohmann::json& body, const std::optional<FlowRecord>& flow);

// "Review the change" -> "review-the-change"; empty when nothing is left.
std::string action_slug(const std::string& title);

}  // namespace halcyr
