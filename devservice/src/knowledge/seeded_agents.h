#pragma once
// The agents this service knows, with what their knowledge vaults and the atlas
// are built from. One list: the vaults, the atlas and the training rounds all
// read it, so an agent id means the same everywhere. The agent registry's seed
// (agents/store.cpp) is a subset of it, with the same ids, names and models.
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
  std::string model;    // model alias; empty when unknown
  std::string scope;    // "shared" for a core agent, "local" otherwise
  std::string version;  // empty when never released
  std::vector<SeededDomain> domains;
};

// The agent with the large vault (about 200 notes in folders), the one with no
// vault on disk, and the one whose vault has a link to a missing note.
inline constexpr const char* kLargeVaultAgent = "architecture-lead";
inline constexpr const char* kEmptyVaultAgent = "release-warden";
inline constexpr const char* kDanglingLinkAgent = "qa-backend";

inline const std::vector<SeededAgent>& seeded_agents() {
  static const std::vector<SeededAgent> agents = {
      {"architecture-lead",
       "Architecture Lead",
       "opus",
       "shared",
       "3.2.0",
       {{"api-design", 24}, {"architecture", 31}, {"data-modeling", 12}, {"grpc", 6}}},
      {"release-warden", "", "sonnet", "shared", "1.4.1", {}},
      {"qa-backend", "", "sonnet", "shared", "2.0.0", {{"testing", 18}, {"api-design", 5}}},
      {"head-of-architecture",
       "",
       "opus",
       "shared",
       "1.1.0",
       {{"architecture", 40}, {"compliance", 4}, {"documentation", 9}}},
      {"code-reviewer",
       "Code Reviewer",
       "sonnet",
       "shared",
       "4.0.2",
       {{"testing", 11}, {"security", 7}, {"performance", 5}}},
      {"security-sentinel",
       "",
       "opus",
       "shared",
       "2.3.0",
       {{"security", 36}, {"compliance", 14}, {"infra", 3}}},
      {"db-steward",
       "",
       "sonnet",
       "shared",
       "1.0.0",
       {{"databases", 27}, {"data-modeling", 19}, {"performance", 6}}},
      {"frontend-architect",
       "",
       "opus",
       "local",
       "",
       {{"frontend", 22}, {"ux", 10}, {"performance", 8}}},
      {"ux-writer", "", "haiku", "local", "", {{"ux", 13}, {"documentation", 6}}},
      {"infra-pilot",
       "",
       "sonnet",
       "shared",
       "2.1.0",
       {{"infra", 29}, {"k8s", 17}, {"observability", 8}}},
      {"k8s-operator", "", "haiku", "shared", "0.9.0", {{"k8s", 21}, {"infra", 12}}},
      {"observability-scout",
       "",
       "haiku",
       "shared",
       "1.2.0",
       {{"observability", 16}, {"incident-response", 9}}},
      {"incident-commander",
       "",
       "opus",
       "shared",
       "2.0.0",
       {{"incident-response", 33}, {"observability", 7}, {"release", 4}}},
      {"llm-researcher", "", "fable", "local", "", {{"llm", 38}, {"rag", 15}, {"performance", 2}}},
      {"rag-engineer", "", "fable", "local", "0.3.0", {{"rag", 24}, {"llm", 9}, {"databases", 4}}},
      {"api-gatekeeper",
       "",
       "sonnet",
       "shared",
       "1.5.0",
       {{"api-design", 20}, {"grpc", 11}, {"security", 4}}},
      {"grpc-smith", "", "haiku", "local", "", {{"grpc", 14}, {"api-design", 3}}},
      {"ci-mechanic", "", "haiku", "shared", "1.0.3", {{"ci", 19}, {"release", 8}}},
      {"release-captain",
       "",
       "sonnet",
       "shared",
       "1.8.0",
       {{"release", 25}, {"ci", 6}, {"documentation", 2}}},
      {"docs-curator", "", "haiku", "local", "", {{"documentation", 30}, {"ux", 2}}},
      {"compliance-clerk", "", "sonnet", "shared", "0.7.0", {{"compliance", 22}, {"security", 5}}},
      {"perf-tuner",
       "",
       "opus",
       "local",
       "",
       {{"performance", 28}, {"databases", 3}, {"frontend", 4}}},
      {"data-modeler", "", "sonnet", "local", "", {{"data-modeling", 17}, {"databases", 8}}},
      {"test-strategist",
       "",
       "opus",
       "shared",
       "1.3.0",
       {{"testing", 26}, {"ci", 5}, {"performance", 3}}},
      {"go-code-reviewer", "Go Code Reviewer", "sonnet", "shared", "0.9.1", {{"go-idioms", 8}, {"grpc", 5}, {"testing", 3}}},
      {"protocol-engineer", "Protocol Engineer", "fable", "shared", "2.1.0", {{"protocol-specs", 12}}},
      {"personal-secretary", "Personal Secretary", "llama-3.3", "local", "", {{"inbox-rules", 1}}},
      {"release-scribe", "Release Scribe", "gpt-5.5", "local", "", {}},
      {"cost-analyst", "", "", "local", "", {{"infra", 7}, {"observability", 3}}},
      {"briefwarden", "Briefwarden", "opus", "shared", "", {}},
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
