#pragma once
// The agents this service knows: the registry, the knowledge vaults, the atlas
// and the training rounds are all built from this one list, so an agent id,
// name, model and its domains mean the same everywhere. What only the registry
// shows (prompt history, releases, memory) is added by agents/store.cpp.
#include <string>
#include <utility>
#include <vector>

namespace halcyr {

struct SeededDomain {
  std::string name;
  int files = 0;
};

struct SeededAgent {
  std::string id;       // slug
  std::string name;     // display name; empty when the id is the name
  std::string role;     // empty when it has none
  std::string model;    // model alias; empty when unknown
  std::string scope;    // "shared" for a core agent; anything else is local
  std::string version;  // empty when never released
  std::string color;    // roster colour; empty for the default
  std::vector<SeededDomain> domains;
};

// The agent with the large vault (about 200 notes in folders), the one with no
// vault on disk, and the one whose vault has a link to a missing note.
inline constexpr const char* kLargeVaultAgent = "architecture-lead";
inline constexpr const char* kEmptyVaultAgent = "release-warden";
inline constexpr const char* kDanglingLinkAgent = "qa-backend";

inline const std::vector<SeededAgent>& seeded_agents() {
  // id, name, role, model, scope, version, colour, domains. The registry lists them in this order.
  static const std::vector<SeededAgent> agents = {
      {"head-of-architecture", "Head of Architecture", "Architecture lead · drift engine", "opus", "shared",
       "1.4.0", "#FFC53D",
       {{"c4-model", 14}, {"api-design", 11}, {"ddd", 9}, {"event-sourcing", 6}, {"k8s", 4}, {"sql", 3}, {"rag", 2}}},
      {"go-code-reviewer", "Go Code Reviewer", "Conformance review", "sonnet", "shared", "0.9.1", "#F2884E",
       {{"go-idioms", 8}, {"grpc", 5}, {"testing", 3}}},
      {"qa-backend", "", "verify · tests", "haiku", "shared", "", "", {{"integration-tests", 6}, {"db", 2}}},
      {"protocol-engineer", "Protocol Engineer", "Prose drift review", "fable", "shared", "2.1.0", "#00B9AF",
       {{"protocol-specs", 12}}},
      {"briefwarden", "Briefwarden", "Brief · context", "opus", "shared", "", "#36A5FD", {}},
      // Its model is stored as it was typed; readers trim it.
      {"personal-secretary", "Personal Secretary", "Intake · triage", "  llama-3.3  ", "workspace", "", "",
       {{"inbox-rules", 1}}},
      {"release-scribe", "Release Scribe", "", "gpt-5.5", "local", "", "", {}},
      {"architecture-lead", "Architecture Lead", "System design · contracts", "opus", "shared", "3.2.0", "",
       {{"api-design", 24}, {"architecture", 31}, {"data-modeling", 12}, {"grpc", 6}}},
      {"release-warden", "", "Release gates", "sonnet", "shared", "1.4.1", "", {}},
      {"code-reviewer", "Code Reviewer", "Change conformance", "sonnet", "shared", "4.0.2", "",
       {{"testing", 11}, {"security", 7}, {"performance", 5}}},
      {"security-sentinel", "", "Threat modelling · secrets", "opus", "shared", "2.3.0", "",
       {{"security", 36}, {"compliance", 14}, {"infra", 3}}},
      {"db-steward", "", "Schemas · migrations", "sonnet", "shared", "1.0.0", "",
       {{"databases", 27}, {"data-modeling", 19}, {"performance", 6}}},
      {"frontend-architect", "", "Interface structure", "opus", "local", "", "",
       {{"frontend", 22}, {"ux", 10}, {"performance", 8}}},
      {"ux-writer", "", "Interface copy", "haiku", "local", "", "", {{"ux", 13}, {"documentation", 6}}},
      {"infra-pilot", "", "Infrastructure · delivery", "sonnet", "shared", "2.1.0", "",
       {{"infra", 29}, {"k8s", 17}, {"observability", 8}}},
      {"k8s-operator", "", "Cluster operations", "haiku", "shared", "0.9.0", "", {{"k8s", 21}, {"infra", 12}}},
      {"observability-scout", "", "Signals · dashboards", "haiku", "shared", "1.2.0", "",
       {{"observability", 16}, {"incident-response", 9}}},
      {"incident-commander", "", "Incident response", "opus", "shared", "2.0.0", "",
       {{"incident-response", 33}, {"observability", 7}, {"release", 4}}},
      {"llm-researcher", "", "Model research", "fable", "local", "", "",
       {{"llm", 38}, {"rag", 15}, {"performance", 2}}},
      {"rag-engineer", "", "Retrieval pipelines", "fable", "local", "0.3.0", "",
       {{"rag", 24}, {"llm", 9}, {"databases", 4}}},
      {"api-gatekeeper", "", "API contracts", "sonnet", "shared", "1.5.0", "",
       {{"api-design", 20}, {"grpc", 11}, {"security", 4}}},
      {"grpc-smith", "", "Service definitions", "haiku", "local", "", "", {{"grpc", 14}, {"api-design", 3}}},
      {"ci-mechanic", "", "Build pipelines", "haiku", "shared", "1.0.3", "", {{"ci", 19}, {"release", 8}}},
      {"release-captain", "", "Release trains", "sonnet", "shared", "1.8.0", "",
       {{"release", 25}, {"ci", 6}, {"documentation", 2}}},
      {"docs-curator", "", "Documentation", "haiku", "local", "", "", {{"documentation", 30}, {"ux", 2}}},
      {"compliance-clerk", "", "Policy · audit trail", "sonnet", "shared", "0.7.0", "",
       {{"compliance", 22}, {"security", 5}}},
      {"perf-tuner", "", "Performance budgets", "opus", "local", "", "",
       {{"performance", 28}, {"databases", 3}, {"frontend", 4}}},
      {"data-modeler", "", "Data models", "sonnet", "local", "", "", {{"data-modeling", 17}, {"databases", 8}}},
      {"test-strategist", "", "Test plans", "opus", "shared", "1.3.0", "",
       {{"testing", 26}, {"ci", 5}, {"performance", 3}}},
      {"cost-analyst", "", "Spend · capacity", "", "local", "", "", {{"infra", 7}, {"observability", 3}}},
  };
  return agents;
}

// The agent with this id, or nullptr.
inline const SeededAgent* find_seeded_agent(const std::string& id) {
  for (const auto& a : seeded_agents()) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

}  // namespace halcyr
