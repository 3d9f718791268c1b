#include "store.h"

namespace halcyr {

namespace {

using json = nlohmann::json;

Integration connected(std::string name, std::string detail, std::string icon, std::string color,
                      std::string field, std::string masked) {
  return {std::move(name), std::move(detail), std::move(icon), std::move(color), "connected",
          std::move(field), std::move(masked), ""};
}

std::vector<Project> demo_projects() {
  return {
      {"halcyr-core", "Halcyr Core", "product", "core", {"api", "router"},
       {connected("GitHub", "halcyr/core · read + PR", "git", "#8B949E", "API token", "ghp_…4f2a"),
        connected("Postgres", "control + data plane", "db", "#336791", "connection string", "postgres://…/halcyr"),
        connected("canonry", "canonical spec store", "spec", "#7C8CF8", "connection string", "canonry://…/specs")}},
      {"chain-indexer", "Chain Indexer", "product", "", {"ingest"},
       {connected("GitLab", "chain/indexer · read + MR", "branch", "#FC6D26", "API token", "glpat-…9c1d"),
        {"Jira", "CHAIN · issues + epics", "flag", "#2684FF", "error", "API token", "",
         "The token was refused by the issue tracker."},
        {"lumvec", "vector store · embeddings", "vector", "#3ED3C9", "not_configured", "", "", ""}}},
      {"docs-site", "Docs Site", "internal", "docs", {},
       {connected("Confluence", "DOCS · docs sync", "doc", "#1868DB", "connection", "conf-…77ab")}},
      {"ops-runbooks", "Ops Runbooks", "ops", "", {}, {}},
  };
}

}  // namespace

json integration_json(const Integration& i) {
  json out = {{"name", i.name}, {"detail", i.detail}, {"icon", i.icon}, {"color", i.color},
              {"status", i.status}, {"config", json::object()}};
  if (!i.field.empty()) out["field"] = i.field;
  if (!i.masked.empty()) out["masked"] = i.masked;
  if (!i.error_reason.empty()) out["error_reason"] = i.error_reason;
  return out;
}

json project_json(const Project& p) {
  return {{"key", p.key},
          {"name", p.name},
          {"kind", p.kind},
          {"channel", p.channel},
          {"sub_areas", p.sub_areas},
          {"epics", json::array()},
          {"products", json::array()},
          {"aggregate_activity", {{"epics_total", 0}, {"epics_in_flight", 0}}}};
}

const std::vector<Project>& ProjectStore::list(const std::string& workspace_id) {
  auto it = by_workspace_.find(workspace_id);
  if (it == by_workspace_.end()) it = by_workspace_.emplace(workspace_id, demo_projects()).first;
  return it->second;
}

const Project* ProjectStore::find(const std::string& workspace_id, const std::string& key) {
  for (const auto& p : list(workspace_id)) {
    if (p.key == key) return &p;
  }
  return nullptr;
}

}  // namespace halcyr
