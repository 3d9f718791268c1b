/*
 * Keeps the agents, reviews and access modes of each workspace in memory and turns them into the
 * JSON the routes answer with. The accessors at the end go through of(), which builds a workspace
 * from the seeded agents the first time its id is asked for. Dates are counted back from the time
 * of that first call and then stay fixed until clear() drops everything. Access modes are the part
 * that callers change, through the reference access() returns. The JSON functions work only on
 * their arguments, and compile_grant checks the stored modes against the project's integrations as
 * they are at that moment.
 */
#include "store.h"

#include <algorithm>
#include <cctype>

#include "../crypto.h"
#include "../knowledge/seeded_agents.h"

namespace halcyr {

namespace {

using json = nlohmann::json;

// 86,400,000 ms. The oldest commit lies 400 days back, 34,560,000,000 ms, which no longer fits in
// 32 bits, so the products need a 64-bit type.
constexpr TimeMs kDay = 24LL * 60 * 60 * 1000;

// The first 40 of the 64 hex digits, the length of a Git SHA-1 id. The same seed gives the same id
// after every restart.
std::string sha_of(const std::string& seed) { return sha256_hex(seed).substr(0, 40); }

// The id depends on agent and subject only, not on author or date. Two commits of one agent with
// the same subject would therefore share an id, while a review with the same subject differs
// because its seed starts with "reviews".
AgentCommit commit(const std::string& agent, const std::string& subject, const std::string& author,
                   int days_ago, TimeMs now) {
  return {sha_of(agent + "\n" + subject), subject, author, now - days_ago * kDay};
}

AgentRelease release(const std::string& agent, const std::string& version, const std::string& status,
                     int days_ago, TimeMs now) {
  return {version, status, now - days_ago * kDay, "v2", sha256_hex(agent + "@" + version)};
}

// The seed marks a missing value with an empty string; as an empty optional it is left out of the
// JSON instead of being sent as "".
std::optional<std::string> unless_empty(const std::string& s) {
  return s.empty() ? std::nullopt : std::optional<std::string>(s);
}

// The registry's view of a seeded agent: its identity and domains from the seed,
// a prompt sized by its domains, and its released version when it has one.
Agent registry_agent(const SeededAgent& s, TimeMs now) {
  // The values follow the field order of Agent, so a field added or moved there must be matched
  // here. The prompt size is 3072 bytes plus 1536 for each domain: three domains give 7680.
  Agent a{s.id, unless_empty(s.name), s.role, s.model, s.scope, unless_empty(s.version), unless_empty(s.color),
          static_cast<std::int64_t>(3072 + 1536 * s.domains.size()), {}, {}, std::nullopt, std::nullopt, {}};
  for (const auto& d : s.domains) a.domains.emplace_back(d.name, d.files);
  // A stand-alone release from 10 days ago; add_history replaces the whole list for some agents.
  if (a.version) a.releases = {release(a.id, *a.version, "published", 10, now)};
  return a;
}

// What the registry knows beyond the seed for the agents with a recorded history.
void add_history(Agent& a, TimeMs now) {
  // Each branch assigns, so it replaces what registry_agent set, and fields a branch leaves alone
  // keep their earlier value. Agents matching no id keep an empty history, no changelog and no
  // memory.
  if (a.id == "head-of-architecture") {
    a.prompt_bytes = 18432;
    a.changelog =
        "# Changelog\n\n- Prefer C4 container views for service boundaries\n* Flag drift between contract and handlers\n"
        "- Cite the decision record when rejecting a design\nNotes on the release process.\n"
        "- Keep diagrams under twelve boxes\n- Ask for the owning team before a cross-track change\n"
        "- Never approve a schema change without a migration plan\n";
    a.memory = AgentMemory{true, true, false};
    // Histories must be written newest first: agent_detail_json marks the entry at index 0 as the
    // head and does not sort.
    a.history = {commit(a.id, "Tighten the drift rules for gRPC contracts", "halcyr-bot", 1, now),
                 commit(a.id, "Add the C4 container checklist", "mara.l", 9, now),
                 commit(a.id, "Split the review rubric by domain", "halcyr-bot", 21, now),
                 commit(a.id, "Record the event-sourcing position", "mara.l", 45, now),
                 commit(a.id, "Import the architecture lead prompt", "ivo.k", 120, now),
                 commit(a.id, "First prompt", "ivo.k", 400, now)};
    // The last release has no date, schema or hash, so release_json answers it with version and
    // status alone.
    a.releases = {release(a.id, "1.4.0", "published", 2, now), release(a.id, "1.3.2", "superseded", 30, now),
                  {"1.3.0", "retired", std::nullopt, std::nullopt, std::nullopt}};
  } else if (a.id == "go-code-reviewer") {
    a.prompt_bytes = 9120;
    a.changelog = "- Reject handlers that swallow context cancellation\n- Require table tests for parsers\n";
    a.memory = AgentMemory{true, false, true};
    a.history = {commit(a.id, "Require table tests for parsers", "halcyr-bot", 3, now),
                 commit(a.id, "Import the reviewer prompt", "ivo.k", 60, now)};
    a.releases = {release(a.id, "0.9.1", "published", 3, now), release(a.id, "0.9.0", "superseded", 40, now)};
  } else if (a.id == "qa-backend") {
    a.prompt_bytes = 4096;
    a.history = {commit(a.id, "Teach the fixture rules", "halcyr-bot", 14, now)};
  } else if (a.id == "protocol-engineer") {
    a.prompt_bytes = 7300;
    // Memory with all flags false is not the same as no memory: the detail shows an object with
    // three false values here, but null for an agent without one.
    a.memory = AgentMemory{false, false, false};
    a.history = {commit(a.id, "Compare prose against the wire format", "mara.l", 5, now)};
    a.releases = {release(a.id, "2.1.0", "published", 5, now)};
  } else if (a.id == "architecture-lead") {
    a.prompt_bytes = 12800;
    a.changelog = "# Changelog\n## 3.2.0\n- Additive API changes only\n## 3.1.0\n- Version every public contract\n";
    a.memory = AgentMemory{true, true, true};
    a.history = {commit(a.id, "Prefer additive API changes", "halcyr-bot", 13, now),
                 commit(a.id, "Import the architecture lead prompt", "ivo.k", 90, now)};
    a.releases = {release(a.id, "3.2.0", "published", 13, now), release(a.id, "3.1.0", "superseded", 70, now)};
  }
}

std::vector<Agent> demo_agents(TimeMs now) {
  std::vector<Agent> out;
  for (const auto& seeded : seeded_agents()) {
    out.push_back(registry_agent(seeded, now));
    // Must follow the push_back, since it edits the copy already in the list.
    add_history(out.back(), now);
  }
  return out;
}

std::vector<AgentReview> demo_reviews(TimeMs now) {
  // Written newest first, from 1 to 40 days ago; the reviews route cuts the list at its limit
  // without sorting. The agent ids are plain strings and are not checked against the roster.
  return {
      {commit("reviews", "Tighten the drift rules for gRPC contracts", "halcyr-bot", 1, now), 2, {"head-of-architecture"}},
      {commit("reviews", "Require table tests for parsers", "halcyr-bot", 3, now), 1, {"go-code-reviewer"}},
      {commit("reviews", "Share the contract glossary", "mara.l", 5, now), 4, {"protocol-engineer", "head-of-architecture"}},
      {commit("reviews", "Teach the fixture rules", "halcyr-bot", 14, now), 3, {"qa-backend"}},
      {commit("reviews", "Retire a removed agent's notes", "ivo.k", 40, now), 1, {"old-helper"}},
  };
}

// Which resources each demo agent starts with, by project.
AccessMap demo_access(const std::string& agent_id) {
  if (agent_id == "head-of-architecture") {
    return {{"halcyr-core", {{"GitHub", "write"}, {"canonry", "read"}}}, {"chain-indexer", {{"GitLab", "read"}, {"Jira", "read"}}}};
  }
  if (agent_id == "go-code-reviewer") return {{"halcyr-core", {{"GitHub", "read"}}}};
  // The empty entry for docs-site means wired in but with no mode set: access_document lists the
  // project, and compile_grant finds nothing to grant.
  if (agent_id == "qa-backend") return {{"halcyr-core", {{"Postgres", "read"}}}, {"docs-site", {}}};
  return {};
}

// Lowers letters and turns every other character that is not a digit into a dash: "GitHub" gives
// "mcp-github". The loop variable is unsigned char because isalnum and tolower are undefined for
// negative values.
std::string server_of(const std::string& name) {
  std::string out = "mcp-";
  for (unsigned char c : name) out += std::isalnum(c) ? static_cast<char>(std::tolower(c)) : '-';
  return out;
}

// The tools an MCP server of this kind allows at each mode.
json tools_of(const std::string& icon, const std::string& mode) {
  // One row of the table: the integration icons it covers, the tools for reading, and the extra
  // tools for writing.
  struct Kind {
    std::vector<std::string> icons, read, write;
  };
  static const std::vector<Kind> kinds = {
      {{"git", "branch"}, {"repo.read_file", "repo.search", "repo.list_commits"}, {"repo.push_branch", "repo.open_change_request"}},
      {{"db"}, {"db.describe", "db.query_readonly"}, {"db.execute"}},
      {{"doc", "spec"}, {"docs.read", "docs.search"}, {"docs.update"}},
      {{"flag", "logs"}, {"issues.read", "issues.search"}, {"issues.comment", "issues.update"}},
      {{"layers", "vector"}, {"vector.search"}, {"vector.upsert"}},
      {{"api"}, {"api.get"}, {"api.call"}},
  };
  json out = json::array();
  for (const auto& k : kinds) {
    // An icon found in no row leaves the list empty, so the resource is granted without tools.
    if (std::find(k.icons.begin(), k.icons.end(), icon) == k.icons.end()) continue;
    for (const auto& t : k.read) out.push_back(t);
    // Write includes read: "db" gives db.describe and db.query_readonly, and with "write" also
    // db.execute. Any other mode yields the read tools, so callers must drop "none" beforehand, as
    // compile_grant does.
    if (mode == "write") {
      for (const auto& t : k.write) out.push_back(t);
    }
  }
  return out;
}

}  // namespace

bool is_access_mode(const std::string& mode) { return mode == "none" || mode == "read" || mode == "write"; }

// Optional fields that are not set are left out, not sent as null.
json agent_summary_json(const Agent& a) {
  json out = {{"id", a.id}, {"role", a.role}, {"model", a.model}, {"scope", a.scope},
              {"domain_count", a.domains.size()}};
  if (a.name) out["name"] = *a.name;
  if (a.version) out["version"] = *a.version;
  if (a.color) out["color"] = *a.color;
  return out;
}

json agent_detail_json(const Agent& a) {
  // Starts from the summary, so a field added there appears in the detail too.
  json out = agent_summary_json(a);
  const std::string rel = "agents/" + a.id + "/prompt.md";
  out["prompt_bytes"] = a.prompt_bytes;
  out["prompt"] = {{"path", "/srv/halcyr/" + rel}, {"rel_path", rel}};
  json domains = json::array();
  for (const auto& [name, files] : a.domains) domains.push_back({{"name", name}, {"file_count", files}});
  out["knowledge_domains"] = domains;
  json history = json::array();
  for (std::size_t i = 0; i < a.history.size(); ++i) {
    const auto& c = a.history[i];
    history.push_back({{"sha", c.sha}, {"subject", c.subject}, {"date", format_iso8601(c.date)},
                       {"author", c.author}, {"is_head", i == 0}});
  }
  out["prompt_history"] = history;
  if (a.changelog) out["changelog"] = *a.changelog;
  if (a.memory) {
    out["memory"] = {{"dir", "agents/" + a.id + "/memory"}, {"has_identity", a.memory->has_identity},
                     {"has_workshop", a.memory->has_workshop}, {"has_hot_cache", a.memory->has_hot_cache}};
  } else {
    // Unlike the changelog, which is left out when absent, memory is always present and null when
    // there is none.
    out["memory"] = nullptr;
  }
  return out;
}

json release_json(const AgentRelease& r) {
  json out = {{"version", r.version}, {"status", r.status}};
  if (r.published_at) out["published_at"] = format_iso8601(*r.published_at);
  if (r.schema_compat) out["schema_compat"] = *r.schema_compat;
  if (r.artifact_sha256) out["artifact_sha256"] = *r.artifact_sha256;
  return out;
}

json review_json(const AgentReview& r) {
  return {{"sha", r.commit.sha}, {"subject", r.commit.subject}, {"author", r.commit.author},
          {"date", format_iso8601(r.commit.date)}, {"files", r.files}, {"agents", r.agents}};
}

json access_document(const std::vector<Project>& projects, const AccessMap& access) {
  // Created as an empty array and an empty object, so an agent without projects gets [] and {}
  // instead of null.
  json tracks = json::array();
  json modes = json::object();
  for (const auto& p : projects) {
    auto it = access.find(p.key);
    // An entry for a project that is no longer in the list is dropped from both parts.
    if (it == access.end()) continue;
    json resources = json::array();
    // Lists every integration of the project, including those with no mode set. The modes below
    // are copied as stored, so they may still name a resource that is no longer wired.
    for (const auto& i : p.integrations) {
      json r = {{"name", i.name}, {"detail", i.detail}, {"icon", i.icon}, {"color", i.color}, {"status", i.status}};
      resources.push_back(r);
    }
    tracks.push_back({{"key", p.key}, {"name", p.name}, {"kind", p.kind}, {"resources", resources}});
    json m = json::object();
    for (const auto& [resource, mode] : it->second) m[resource] = mode;
    modes[p.key] = m;
  }
  return {{"projects", tracks}, {"access", modes}};
}

json compile_grant(const Project& project, const AccessMap& access) {
  json granted = json::array();
  json unavailable = json::array();
  auto it = access.find(project.key);
  if (it != access.end()) {
    for (const auto& [resource, mode] : it->second) {
      // "none" is a decision, not a failure, so it appears in neither list.
      if (mode != "read" && mode != "write") continue;
      const Integration* wired = nullptr;
      for (const auto& i : project.integrations) {
        if (i.name == resource) wired = &i;
      }
      // The order matters: the missing integration must be ruled out before its status is read,
      // and "error" comes before the general test so that its own reason is reported. With
      // "Postgres" set to "read", a connected integration is granted; any status but "connected"
      // or "error" counts as not configured.
      if (!wired) {
        unavailable.push_back({{"resourceName", resource}, {"reason", "no longer wired into this project"}});
      } else if (wired->status == "error") {
        unavailable.push_back({{"resourceName", resource}, {"reason", "integration error: " + wired->error_reason}});
      } else if (wired->status != "connected") {
        unavailable.push_back({{"resourceName", resource}, {"reason", "integration not configured"}});
      } else {
        granted.push_back({{"resource", resource}, {"mode", mode}, {"server", server_of(resource)},
                           {"tools", tools_of(wired->icon, mode)}});
      }
    }
  }
  return {{"granted", granted}, {"unavailable", unavailable}};
}

// Creates the workspace for whatever id is given, so callers must have checked the id. The time
// matters only on that first call. Map nodes do not move, so the reference outlives the adding of
// other workspaces and ends with clear().
AgentStore::Workspace& AgentStore::of(const std::string& workspace_id, TimeMs now) {
  auto it = by_workspace_.find(workspace_id);
  if (it == by_workspace_.end()) {
    Workspace w{demo_agents(now), demo_reviews(now), {}};
    // Must run before the move below, which empties w.
    for (const auto& a : w.agents) w.access[a.id] = demo_access(a.id);
    it = by_workspace_.emplace(workspace_id, std::move(w)).first;
  }
  return it->second;
}

const std::vector<Agent>& AgentStore::list(const std::string& workspace_id, TimeMs now) {
  return of(workspace_id, now).agents;
}

// Returns null for an unknown id. The pointer leads into the workspace's list, which does not
// change after it is built, and is valid until clear().
const Agent* AgentStore::find(const std::string& workspace_id, const std::string& id, TimeMs now) {
  for (const auto& a : of(workspace_id, now).agents) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

const std::vector<AgentReview>& AgentStore::reviews(const std::string& workspace_id, TimeMs now) {
  return of(workspace_id, now).reviews;
}

// An unknown agent id gets a new empty map instead of an error, so look the agent up first, as the
// routes do with agent_or_404.
AccessMap& AgentStore::access(const std::string& workspace_id, const std::string& agent_id, TimeMs now) {
  return of(workspace_id, now).access[agent_id];
}

}  // namespace halcyr
