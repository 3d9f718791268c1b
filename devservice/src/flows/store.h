#pragma once
// Flow records of each workspace. Every workspace starts with the demo flows;
// held in memory for the life of the process. Graphs are kept exactly as sent.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../clock.h"

namespace halcyr {

struct FlowRecord {
  std::string flow_id;
  std::string title;
  nlohmann::json graph;  // {nodes, edges}
  TimeMs updated_at = 0;
  std::string visibility = "private";
  std::set<std::string> epics;  // epics the flow is attached to
};

nlohmann::json flow_json(const FlowRecord& flow);

// What a create or an update may carry, checked before anything is stored.
struct FlowDraft {
  std::string title;
  nlohmann::json graph;
  std::string visibility = "private";
};

// Reads a create (`creating`) or update body; throws a 422 problem naming every
// bad field. Nodes need a text `id` and `type`; edges are lists whose first two
// elements are node ids.
FlowDraft parse_flow_body(const nlohmann::json& body, bool creating);

class FlowStore {
 public:
  std::optional<FlowRecord> find(const std::string& workspace_id, const std::string& flow_id,
                                 TimeMs now);
  // Most recently updated first; only the epic's flows when one is given.
  std::vector<FlowRecord> list(const std::string& workspace_id,
                               const std::optional<std::string>& epic, TimeMs now);
  FlowRecord create(const std::string& workspace_id, FlowDraft draft, TimeMs now);
  std::optional<FlowRecord> update(const std::string& workspace_id, const std::string& flow_id,
                                   FlowDraft draft, TimeMs now);
  bool remove(const std::string& workspace_id, const std::string& flow_id, TimeMs now);
  bool attach(const std::string& workspace_id, const std::string& flow_id,
              const std::string& epic, TimeMs now);
  void clear() { by_workspace_.clear(); }

 private:
  std::map<std::string, FlowRecord>& of(const std::string& workspace_id, TimeMs now);
  std::map<std::string, std::map<std::string, FlowRecord>> by_workspace_;
};

}  // namespace halcyr
