/*
 * Checks how access settings turn into the tools an agent may use, and that a store starts out
 * with the seeded agents. An AccessMap, keyed by project and then by resource, is the shared
 * input: compile_grant sets it against one project and splits the resources into granted and
 * unavailable, while access_document sets it against a list of projects. The registry test stands
 * apart and compares the store's list with seeded_agents by position.
 */
#include "agents/store.h"

#include <gtest/gtest.h>

#include "knowledge/seeded_agents.h"

namespace halcyr {
namespace {

using json = nlohmann::json;

// The resources differ in status so that each outcome occurs: two are connected, one is in error
// with a message, and one is not configured. The key core must match the one used in the access
// maps.
Project sample() {
  return {"core", "Core", "product", "", {},
          {{"GitHub", "repo", "git", "#fff", "connected", "API token", "ghp_…1234", ""},
           {"Postgres", "db", "db", "#fff", "connected", "connection string", "pg…", ""},
           {"Jira", "issues", "flag", "#fff", "error", "API token", "", "token refused"},
           {"lumvec", "vectors", "vector", "#fff", "not_configured", "", "", ""}}};
}

TEST(AgentGrant, CompilesModesToServersAndToolsAndListsWhatCannotBeServed) {
  // The last two names are not in the project. Gone was asked for with read and must be reported,
  // while Confluence has mode none and so must appear in neither list.
  const AccessMap access = {{"core",
                             {{"GitHub", "write"}, {"Postgres", "read"}, {"Jira", "read"}, {"lumvec", "write"},
                              {"Gone", "read"}, {"Confluence", "none"}}}};
  const json grant = compile_grant(sample(), access);
  EXPECT_EQ(grant["granted"],
            json::parse(R"([
              {"resource":"GitHub","mode":"write","server":"mcp-github",
               "tools":["repo.read_file","repo.search","repo.list_commits","repo.push_branch","repo.open_change_request"]},
              {"resource":"Postgres","mode":"read","server":"mcp-postgres","tools":["db.describe","db.query_readonly"]}])"));
  // Order counts in this comparison. The names come sorted by byte value, which puts lower-case
  // lumvec after the capitals.
  EXPECT_EQ(grant["unavailable"],
            json::parse(R"([
              {"resourceName":"Gone","reason":"no longer wired into this project"},
              {"resourceName":"Jira","reason":"integration error: token refused"},
              {"resourceName":"lumvec","reason":"integration not configured"}])"));
  // Nothing about a stored secret ever reaches the grant.
  EXPECT_EQ(grant.dump().find("ghp_"), std::string::npos);
}

TEST(AgentGrant, AProjectWithoutAccessGrantsNothing) {
  // An unknown mode such as bogus counts as no access: it raises no error and is not reported as
  // unavailable either.
  for (const AccessMap& access : {AccessMap{}, AccessMap{{"core", {{"GitHub", "none"}, {"Postgres", "bogus"}}}}}) {
    const json grant = compile_grant(sample(), access);
    EXPECT_TRUE(grant["granted"].empty());
    EXPECT_TRUE(grant["unavailable"].empty());
  }
}

TEST(AgentAccess, TheDocumentListsWiredTracksInProjectOrderWithTheirResources) {
  Project ops{"ops", "Ops", "ops", "", {}, {}};
  Project docs{"docs", "Docs", "internal", "", {}, {{"Confluence", "space", "doc", "#fff", "connected", "connection", "c…", ""}}};
  // The map has no entry for docs, so that project is left out. The entry for ops is empty, but
  // being there is enough to keep it.
  const json doc = access_document({sample(), docs, ops}, {{"ops", {}}, {"core", {{"GitHub", "read"}}}});
  ASSERT_EQ(doc["projects"].size(), 2u);
  EXPECT_EQ(doc["projects"][0]["key"], "core");
  EXPECT_EQ(doc["projects"][0]["resources"].size(), 4u);
  // The first resource does have a masked value in the sample, so this shows that the field is
  // dropped.
  EXPECT_FALSE(doc["projects"][0]["resources"][0].contains("masked"));
  EXPECT_EQ(doc["projects"][1]["key"], "ops");
  EXPECT_EQ(doc["access"], json::parse(R"({"core":{"GitHub":"read"},"ops":{}})"));
}

TEST(AgentRegistry, HoldsEverySeededAgentAsTheVaultsAndTheAtlasKnowIt) {
  AgentStore store;
  // Nothing is put into the store beforehand, so a workspace it has not seen must already list the
  // seeded agents.
  const auto& listed = store.list("ws", 1'000'000'000'000);
  // The loop indexes both lists with i, so a difference in size has to stop the test here.
  ASSERT_EQ(listed.size(), seeded_agents().size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const Agent& a = listed[i];
    const SeededAgent& s = seeded_agents()[i];
    SCOPED_TRACE(s.id);
    EXPECT_EQ(a.id, s.id);
    // An absent name or version counts as equal to an empty string in the seed.
    EXPECT_EQ(a.name.value_or(""), s.name);
    EXPECT_EQ(a.model, s.model);
    EXPECT_EQ(a.scope, s.scope);
    EXPECT_EQ(a.version.value_or(""), s.version);
    ASSERT_EQ(a.domains.size(), s.domains.size());
    for (std::size_t d = 0; d < s.domains.size(); ++d) {
      EXPECT_EQ(a.domains[d], std::make_pair(s.domains[d].name, s.domains[d].files));
    }
    // The version a run loads is one the agent has released.
    if (a.version) {
      ASSERT_FALSE(a.releases.empty());
      EXPECT_EQ(a.releases.front().version, *a.version);
    }
    EXPECT_EQ(agent_summary_json(a)["domain_count"], s.domains.size());
  }
}

}  // namespace
}  // namespace halcyr
