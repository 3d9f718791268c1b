#pragma once
// The agents of each workspace (shared core agents and local ones) with their
// prompt history, releases, memory scaffold and change log; the agents' own
// commits (reviews); and each agent's access to the workspace's projects.
// Every workspace starts with the seeded agents; held in memory for the life of
// the process.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "../clock.h"
#include "../projects/store.h"

namespace halcyr {

struct AgentCommit {
  std::string sha;
  std::string subject;
  std::string author;
  TimeMs date = 0;
};

struct AgentRelease {
  std::string version;
  std::string status;
  std::optional<TimeMs> published_at;
  std::optional<std::string> schema_compat;
  std::optional<std::string> artifact_sha256;
};

struct AgentMemory {
  bool has_identity = false, has_workshop = false, has_hot_cache = false;
};

struct Agent {
  std::string id;
  std::optional<std::string> name;
  std::string role;
  std::string model;
  std::string scope;  // "shared", or where a local agent lives
  std::optional<std::string> version;
  std::optional<std::string> color;
  std::int64_t prompt_bytes = 0;
  std::vector<std::pair<std::string, int>> domains;  // name, file count
  std::vector<AgentCommit> history;                   // newest first
  std::optional<std::string> changelog;
  std::optional<AgentMemory> memory;
  std::vector<AgentRelease> releases;  // newest first
};

struct AgentReview {
  AgentCommit commit;
  int files = 0;
  std::vector<std::string> agents;
};

// resource name → "read" | "write" | "none", per project key.
using AccessMap = std::map<std::string, std::map<std::string, std::string>>;

nlohmann::json agent_summary_json(const Agent& agent);
nlohmann::json agent_detail_json(const Agent& agent);
nlohmann::json release_json(const AgentRelease& release);
nlohmann::json review_json(const AgentReview& review);

// The access document: the tracks the agent is wired into (in the project
// list's order) with their resources, and the modes set on them.
nlohmann::json access_document(const std::vector<Project>& projects, const AccessMap& access);

// What a dispatched run on `project` receives: the MCP servers with their mode
// and allowed tools, and the resources that are granted but cannot be served.
// Names only; no secret is ever part of it.
nlohmann::json compile_grant(const Project& project, const AccessMap& access);

bool is_access_mode(const std::string& mode);

class AgentStore {
 public:
  // In listing order.
  const std::vector<Agent>& list(const std::string& workspace_id, TimeMs now);
  const Agent* find(const std::string& workspace_id, const std::string& id, TimeMs now);
  // Newest first.
  const std::vector<AgentReview>& reviews(const std::string& workspace_id, TimeMs now);
  AccessMap& access(const std::string& workspace_id, const std::string& agent_id, TimeMs now);
  void clear() { by_workspace_.clear(); }

 private:
  struct Workspace {
    std::vector<Agent> agents;
    std::vector<AgentReview> reviews;
    std::map<std::string, AccessMap> access;  // by agent id
  };
  Workspace& of(const std::string& workspace_id, TimeMs now);
  std::map<std::string, Workspace> by_workspace_;
};

}  // namespace halcyr
