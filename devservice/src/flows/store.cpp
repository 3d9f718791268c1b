#include "store.h"

namespace halcyr {

namespace {

using json = nlohmann::json;

json action(const std::string& id, const std::string& cap, const std::string& agent,
            const std::string& model, const std::string& brief) {
  return {{"id", id}, {"type", "action"}, {"cap", cap}, {"agent", agent}, {"models", json::array({model})}, {"brief", brief}};
}

std::map<std::string, FlowRecord> demo_flows(TimeMs now) {
  std::map<std::string, FlowRecord> out;
  json review = action("n3", "Review the change", "go-code-reviewer", "claude-opus-4",
                       "Review the edits for conformance and open the merge request.");
  review["gate"] = "repo_write";
  out["flow-drift-review"] = {
      "flow-drift-review",
      "Drift review",
      {{"nodes",
        {{{"id", "n0"}, {"type", "task"}, {"sub", "drift"}, {"brief", "Find where the code drifted from the contract."}},
         action("n1", "Gather the contract", "briefwarden", "canonry", "Collect the contract and the handlers."),
         action("n2", "Extract handlers", "chain-data-engineer", "ast-extract", "Extract every handler signature."),
         review,
         {{"id", "n4"}, {"type", "output"}, {"sub", "report"}}}},
       {"edges", json::array({json::array({"n0", "n1"}), json::array({"n1", "n2"}), json::array({"n2", "n3"}), json::array({"n3", "n4"})})}},
      now};
  out["flow-release-notes"] = {
      "flow-release-notes",
      "Release notes",
      {{"nodes",
        {{{"id", "n0"}, {"type", "task"}, {"sub", "notes"}, {"brief", "Write the release notes."}},
         action("n1", "Collect merged changes", "personal-secretary", "llama-3.3", "List the merged changes."),
         action("n2", "Draft the notes", "protocol-engineer", "claude-opus-4", "Draft the release notes."),
         {{"id", "n3"}, {"type", "output"}, {"sub", "notes"}}}},
       {"edges", json::array({json::array({"n0", "n1"}), json::array({"n1", "n2"}), json::array({"n2", "n3"})})}},
      now};
  return out;
}

}  // namespace

nlohmann::json flow_json(const FlowRecord& flow) {
  return {{"flow_id", flow.flow_id},
          {"title", flow.title},
          {"graph", flow.graph},
          {"updated_at", format_iso8601(flow.updated_at)},
          {"schema_version", 1},
          {"visibility", "private"}};
}

std::map<std::string, FlowRecord>& FlowStore::of(const std::string& workspace_id, TimeMs now) {
  auto it = by_workspace_.find(workspace_id);
  if (it == by_workspace_.end()) it = by_workspace_.emplace(workspace_id, demo_flows(now)).first;
  return it->second;
}

std::optional<FlowRecord> FlowStore::find(const std::string& workspace_id,
                                          const std::string& flow_id, TimeMs now) {
  auto& flows = of(workspace_id, now);
  auto it = flows.find(flow_id);
  if (it == flows.end()) return std::nullopt;
  return it->second;
}

}  // namespace halcyr
