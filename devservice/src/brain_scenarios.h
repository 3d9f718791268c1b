#pragma once
// Simulated index status. A scenario (chosen by a test control) shapes the
// answers of /v1/health and /v1/brain/status so the client's background
// indicator can be driven into each of its states.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "clock.h"

namespace halcyr {

struct StatusScenario {
  std::string brain = "healthy";
  nlohmann::json overrides = nlohmann::json::object();  // merged into the brain answer
};

const std::vector<std::string>& brain_scenario_names();
bool is_brain_scenario(std::string_view name);

// The health probe answers a failure in this scenario.
bool health_is_down(const StatusScenario& scenario);
// The brain status call answers a failure in this scenario.
bool brain_status_fails(const StatusScenario& scenario);
// The brain status answer at `now`, overrides applied (a null override removes the field).
nlohmann::json brain_status(const StatusScenario& scenario, TimeMs now);

}  // namespace halcyr
