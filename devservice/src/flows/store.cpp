/*
 * Keeps the flows of each workspace in nested in-memory maps and turns request bodies into drafts
 * that can be stored. A body goes through parse_flow_body, which collects its faults and gives
 * back a FlowDraft; create and update move that draft into a record, and flow_json renders a
 * record for an answer. The store's methods reach the shared map through of(), which seeds a
 * workspace with demo flows the first time it is asked for. Records are handed out as copies, so a
 * change lasts only when made through the store's own methods.
 */
#include "store.h"

#include <algorithm>

#include "../crypto.h"
#include "../json_body.h"
#include "../problem.h"

namespace halcyr {

namespace {

using json = nlohmann::json;

// The capability text doubles as the node's label, and the single model is wrapped in an array
// because `models` is a list.
json action(const std::string& id, const std::string& cap, const std::string& agent,
            const std::string& model, const std::string& brief) {
  return {{"id", id},       {"type", "action"},
          {"label", cap},   {"cap", cap},
          {"agent", agent}, {"models", json::array({model})},
          {"brief", brief}};
}

std::map<std::string, FlowRecord> demo_flows(TimeMs now) {
  std::map<std::string, FlowRecord> out;
  // Built apart from the other nodes because it needs a `gate` key, which action() does not set.
  json review = action("n3", "Review the change", "go-code-reviewer", "claude-opus-4",
                       "Review the edits for conformance and open the merge request.");
  review["gate"] = "repo_write";
  out["flow-drift-review"] = {
      "flow-drift-review",
      "Drift review",
      {{"nodes",
        {{{"id", "n0"}, {"type", "task"}, {"label", "Task"}, {"sub", "drift"}, {"brief", "Find where the code drifted from the contract."}},
         action("n1", "Gather the contract", "briefwarden", "canonry", "Collect the contract and the handlers."),
         action("n2", "Extract handlers", "chain-data-engineer", "ast-extract", "Extract every handler signature."),
         review,
         {{"id", "n4"}, {"type", "output"}, {"label", "Result"}, {"sub", "report"}}}},
       {"edges", json::array({json::array({"n0", "n1"}), json::array({"n1", "n2"}), json::array({"n2", "n3"}), json::array({"n3", "n4"})})}},
      now - 60 * 60 * 1000,
      "private",
      {}};
  // Dated one minute back while the drift review is dated one hour back (60 * 60 * 1000 ms), so
  // list() puts this flow first in a fresh workspace.
  out["flow-release-notes"] = {
      "flow-release-notes",
      "Release notes",
      {{"nodes",
        {{{"id", "n0"}, {"type", "task"}, {"label", "Task"}, {"sub", "notes"}, {"brief", "Write the release notes."}},
         action("n1", "Collect merged changes", "personal-secretary", "llama-3.3", "List the merged changes."),
         action("n2", "Draft the notes", "protocol-engineer", "claude-opus-4", "Draft the release notes."),
         {{"id", "n3"}, {"type", "output"}, {"label", "Result"}, {"sub", "notes"}}}},
       {"edges", json::array({json::array({"n0", "n1"}), json::array({"n1", "n2"}), json::array({"n2", "n3"})})}},
      now - 60 * 1000,
      "private",
      {}};
  return out;
}

}  // namespace

// The epics are left out of the answer. The schema version is a constant, equal to the one value
// parse_flow_body accepts.
nlohmann::json flow_json(const FlowRecord& flow) {
  return {{"flow_id", flow.flow_id},
          {"title", flow.title},
          {"graph", flow.graph},
          {"updated_at", format_iso8601(flow.updated_at)},
          {"schema_version", 1},
          {"visibility", flow.visibility}};
}

namespace {

// Both limits are inclusive: 2000 nodes pass and 2001 are refused.
constexpr std::size_t kMaxNodes = 2000;
constexpr std::size_t kMaxEdges = 8000;

// Records faults in `fields` and does not stop at the first list, so one body can be told about
// its nodes and its edges together. Within a list only the first bad element is reported, since
// the message would be the same for the others.
void check_graph(const json& graph, BodyFields& fields) {
  const auto nodes = graph.find("nodes");
  if (nodes == graph.end() || !nodes->is_array()) {
    fields.fail("graph", "nodes must be a list");
  } else if (nodes->size() > kMaxNodes) {
    fields.fail("graph", "a flow holds at most " + std::to_string(kMaxNodes) + " nodes");
  } else {
    for (const auto& node : *nodes) {
      // The order of the tests matters: indexing a const json object with an absent key is
      // undefined, and get<std::string>() throws on a value that is not text. An empty id fails,
      // while an empty type passes.
      const bool ok = node.is_object() && node.contains("id") && node["id"].is_string() &&
                      !node["id"].get<std::string>().empty() && node.contains("type") &&
                      node["type"].is_string();
      if (!ok) {
        fields.fail("graph", "every node must be an object with a text id and type");
        break;
      }
    }
  }
  const auto edges = graph.find("edges");
  if (edges == graph.end() || !edges->is_array()) {
    fields.fail("graph", "edges must be a list");
  } else if (edges->size() > kMaxEdges) {
    fields.fail("graph", "a flow holds at most " + std::to_string(kMaxEdges) + " edges");
  } else {
    for (const auto& edge : *edges) {
      // Elements past the second are allowed but must be text too: ["n0","n1","yes"] passes,
      // ["n0"] and ["n0",1] do not.
      const bool ok = edge.is_array() && edge.size() >= 2 &&
                      std::all_of(edge.begin(), edge.end(), [](const json& e) { return e.is_string(); });
      if (!ok) {
        fields.fail("graph", "every edge must be a list of at least two node ids");
        break;
      }
    }
  }
}

}  // namespace

FlowDraft parse_flow_body(const json& body, bool creating) {
  BodyFields fields(body);
  FlowDraft draft;
  if (auto title = fields.text("title", true, 300)) {
    // The title is stored trimmed, so one of spaces alone becomes empty here and is refused.
    draft.title = trim(*title);
    if (draft.title.empty()) fields.fail("title", "must not be blank");
  }
  if (auto graph = fields.object("graph", true)) {
    check_graph(*graph, fields);
    draft.graph = *graph;
  }
  if (creating) {
    // Called for its check alone; the value is dropped because 1 is the only one accepted.
    fields.integer("schema_version", false, 1, 1);
    if (auto visibility = fields.text("visibility", false, 20)) {
      if (*visibility != "private" && *visibility != "workspace") {
        fields.fail("visibility", "must be private or workspace");
      }
      draft.visibility = *visibility;
    }
  } else {
    // On an update the draft keeps its default visibility, which does no harm because
    // FlowStore::update does not copy that field.
    fields.forbid("schema_version", "is set when the flow is created");
    fields.forbid("visibility", "is set when the flow is created");
  }
  // Has to come after the last check: this is where the collected faults are thrown, and it keeps
  // a half-filled draft from being returned.
  fields.finish();
  return draft;
}

// Seeds on a missing entry, not on an empty one: a workspace whose flows were all removed stays
// empty until clear() drops its entry. `now` matters only on that first call, and even a plain
// lookup can be the one that seeds. The reference stays valid while other workspaces are added,
// since std::map does not move its elements, but not after clear().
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

std::vector<FlowRecord> FlowStore::list(const std::string& workspace_id,
                                        const std::optional<std::string>& epic, TimeMs now) {
  std::vector<FlowRecord> out;
  for (const auto& [id, flow] : of(workspace_id, now)) {
    // Without an epic every flow passes. Demo flows start with no epics, so a filtered list omits
    // them until attach() is called.
    if (!epic || flow.epics.contains(*epic)) out.push_back(flow);
  }
  // The map yields flows in id order and the sort is stable, so flows with equal times stay
  // ordered by id.
  std::stable_sort(out.begin(), out.end(), [](const FlowRecord& a, const FlowRecord& b) {
    return a.updated_at > b.updated_at;
  });
  return out;
}

FlowRecord FlowStore::create(const std::string& workspace_id, FlowDraft draft, TimeMs now) {
  auto& flows = of(workspace_id, now);
  std::string id;
  // Draws again while the id is taken; ids are compared within this workspace only.
  do id = "flow_" + to_hex(random_bytes(8));
  while (flows.contains(id));
  FlowRecord record{id, std::move(draft.title), std::move(draft.graph), now, std::move(draft.visibility), {}};
  // Stores a copy, so that `record` can still be returned.
  flows[id] = record;
  return record;
}

std::optional<FlowRecord> FlowStore::update(const std::string& workspace_id,
                                            const std::string& flow_id, FlowDraft draft,
                                            TimeMs now) {
  auto& flows = of(workspace_id, now);
  auto it = flows.find(flow_id);
  if (it == flows.end()) return std::nullopt;
  // Title and graph are replaced whole, not merged. Id, visibility and epics stay as they were,
  // and the new time moves the flow to the front of list().
  it->second.title = std::move(draft.title);
  it->second.graph = std::move(draft.graph);
  it->second.updated_at = now;
  return it->second;
}

bool FlowStore::remove(const std::string& workspace_id, const std::string& flow_id, TimeMs now) {
  return of(workspace_id, now).erase(flow_id) > 0;
}

bool FlowStore::attach(const std::string& workspace_id, const std::string& flow_id,
                       const std::string& epic, TimeMs now) {
  auto& flows = of(workspace_id, now);
  auto it = flows.find(flow_id);
  if (it == flows.end()) return false;
  // Epics form a set, so attaching the same one twice still returns true and changes nothing. The
  // update time is left alone, so the flow keeps its place in list().
  it->second.epics.insert(epic);
  return true;
}

}  // namespace halcyr
