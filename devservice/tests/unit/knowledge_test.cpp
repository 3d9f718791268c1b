// The seeded knowledge vaults and the atlas: the shapes the views rely on.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "knowledge/graph.h"
#include "knowledge/seeded_agents.h"

namespace halcyr {
namespace {

using nlohmann::json;

// Duplicate ids collapse in the set, so a caller can compare its size with the number of notes to
// prove that ids are unique.
std::set<std::string> note_ids(const json& vault) {
  std::set<std::string> ids;
  for (const auto& n : vault["notes"]) ids.insert(n["id"].get<std::string>());
  return ids;
}

// Counts links rather than ends: a link whose two ends are both unknown still adds one, because
// the two tests are joined with || before they are added as 0 or 1.
int missing_ends(const json& vault) {
  const auto ids = note_ids(vault);
  int missing = 0;
  for (const auto& l : vault["links"]) {
    missing += ids.count(l[0].get<std::string>()) == 0 || ids.count(l[1].get<std::string>()) == 0;
  }
  return missing;
}

TEST(KnowledgeGraph, TheLargeVaultHasAboutTwoHundredUniqueLinkedNotesInCountedFolders) {
  const json v = *knowledge_graph(kLargeVaultAgent);
  // An assertion that stops the test, since the checks on ids, degrees and folders below would
  // only add noise if the vault had the wrong size.
  ASSERT_EQ(v["notes"].size(), 200u);
  EXPECT_EQ(note_ids(v).size(), 200u) << "note ids are unique";
  EXPECT_EQ(missing_ends(v), 0);
  EXPECT_EQ(v["stats"]["notes"], 200);
  EXPECT_EQ(v["stats"]["links"], v["links"].size());

  std::map<std::string, int> per_folder;
  std::map<std::string, int> degree;
  for (const auto& l : v["links"]) {
    EXPECT_NE(l[0], l[1]) << "no note links to itself";
    degree[l[0]] += 1;
    degree[l[1]] += 1;
  }
  for (const auto& n : v["notes"]) {
    per_folder[n["folder"]] += 1;
    // The degree is recounted from the links themselves. A note that no link touches reads as 0
    // here, so it must report 0 links too.
    EXPECT_EQ(n["links"], degree[n["id"]]) << n["id"];
    EXPECT_TRUE(n["path"].get<std::string>().starts_with("agents/architecture-lead/")) << n["path"];
  }
  int total = 0;
  for (const auto& f : v["folders"]) {
    EXPECT_EQ(f["count"], per_folder[f["key"]]) << f["key"];
    total += f["count"].get<int>();
  }
  // The loop above checks only the folders that are listed. A folder left out of the list would
  // pass it, but its notes would then be missing from this total.
  EXPECT_EQ(total, 200);
}

TEST(KnowledgeGraph, EmptyDanglingAndUnknownAgents) {
  const json empty = *knowledge_graph(kEmptyVaultAgent);
  EXPECT_TRUE(empty["notes"].empty());
  EXPECT_TRUE(empty["links"].empty());
  EXPECT_EQ(empty["stats"], (json{{"notes", 0}, {"links", 0}}));

  const json dangling = *knowledge_graph(kDanglingLinkAgent);
  EXPECT_FALSE(dangling["notes"].empty());
  EXPECT_EQ(missing_ends(dangling), 1);

  EXPECT_FALSE(knowledge_graph("no-such-agent").has_value());
}

TEST(AgentAtlas, EveryAgentIsANodeAndEveryEdgeNamesDomainsBothEndsHave) {
  const json atlas = agent_atlas();
  ASSERT_EQ(atlas["nodes"].size(), seeded_agents().size());
  EXPECT_GE(atlas["nodes"].size(), 30u);
  EXPECT_EQ(atlas["stats"]["links"], atlas["edges"].size());
  std::map<std::string, std::set<std::string>> domains;
  for (const auto& n : atlas["nodes"]) {
    for (const auto& d : n["domains"]) domains[n["id"]].insert(d.get<std::string>());
  }
  ASSERT_FALSE(atlas["edges"].empty());
  for (const auto& e : atlas["edges"]) {
    // A node without domains never gets an entry in the map, so an edge to it stops here, as does
    // an edge to an unknown id. Checking first also matters because operator[] below would quietly
    // add an empty set for a missing key.
    ASSERT_TRUE(domains.count(e["a"]) && domains.count(e["b"])) << e.dump();
    ASSERT_FALSE(e["shared"].empty());
    for (const auto& d : e["shared"]) {
      EXPECT_TRUE(domains[e["a"]].count(d) && domains[e["b"]].count(d)) << e.dump();
    }
  }
}

}  // namespace
}  // namespace halcyr
