#pragma once
// Flow records of each workspace. Every workspace starts with the demo flows;
// held in memory for the life of the process.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "../clock.h"

namespace halcyr {

struct FlowRecord {
  std::string flow_id;
  std::string title;
  nlohmann::json graph;  // {nodes, edges}
  TimeMs updated_at = 0;
};

nlohmann::json flow_json(const FlowRecord& flow);

class FlowStore {
 public:
  std::optional<FlowRecord> find(const std::string& workspace_id, const std::string& flow_id,
                                 TimeMs now);
  void clear() { by_workspace_.clear(); }

 private:
  std::map<std::string, FlowRecord>& of(const std::string& workspace_id, TimeMs now);
  std::map<std::string, std::map<std::string, FlowRecord>> by_workspace_;
};

}  // namespace halcyr
