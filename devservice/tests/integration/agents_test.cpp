// Agents and projects over real sockets: the roster and its literal routes,
// details by encoded id, access changes with their checks, the grant, and the
// separation of workspaces.
#include <gtest/gtest.h>

#include "harness.h"

namespace halcyr::testing {
namespace {

using nlohmann::json;

// Drives the agent and project routes of a running devservice over HTTP as one signed-in user.
// Each test gets its own fixture object, so it starts a new service with its own state, reads its
// port and signs in through that port, which is why the three members must keep their order. Tests
// read through `ok` or `get`, write through `put_access`, then read again to see what was kept.
// The expected names and counts rest on data the service has from the start, since no test creates
// an agent or a project.
class Agents : public ::testing::Test {
 protected:
  Devservice service{{"--memory", "--test-controls"}};
  unsigned short port = service.port();
  SignedIn user = sign_in(port, "agents@example.com");

  Answer get(const std::string& path, Headers more = {}) { return send(port, "GET", path, bearer(user.token, std::move(more))); }
  // Uses EXPECT because gtest's ASSERT macros need a function that returns void. A wrong status is
  // recorded with path and body, and the test still goes on with whatever JSON came back.
  json ok(const std::string& path) {
    const auto a = get(path);
    EXPECT_EQ(a.status, 200u) << path << " " << a.body;
    return a.json();
  }
  // The agent id goes into the path as given, so a caller must pass one that is already path-safe.
  Answer put_access(const std::string& agent, const json& body, Headers more = {}) {
    return send_json(port, "PUT", "/v1/agents/" + agent + "/access", body, bearer(user.token, std::move(more)));
  }
};

TEST_F(Agents, TheRosterReviewsAndDetailsAnswerAtTheirOwnRoutes) {
  const json agents = ok("/v1/agents")["agents"];
  ASSERT_GE(agents.size(), 5u);
  bool shared = false, local = false;
  // The conditional picks which flag to set, so a scope other than "shared" counts as local.
  for (const auto& a : agents) (a["scope"] == "shared" ? shared : local) = true;
  EXPECT_TRUE(shared && local);

  // "reviews" is the reviews route, never an agent called reviews.
  const json reviews = ok("/v1/agents/reviews?limit=2")["reviews"];
  EXPECT_EQ(reviews.size(), 2u);
  EXPECT_TRUE(reviews[0].contains("agents"));
  EXPECT_TRUE(is_problem(get("/v1/agents/reviews?limit=abc"), 422));

  const json detail = ok("/v1/agents/head-of-architecture");
  EXPECT_EQ(detail["version"], "1.4.0");
  // The history runs from the head backwards: entry 0 is the head and entry 1 is not, so this
  // agent needs at least two entries.
  EXPECT_TRUE(detail["prompt_history"][0]["is_head"].get<bool>());
  EXPECT_FALSE(detail["prompt_history"][1]["is_head"].get<bool>());
  const json versions = ok("/v1/agents/head-of-architecture/versions")["versions"];
  EXPECT_EQ(versions[0]["version"], detail["version"]);
  EXPECT_TRUE(ok("/v1/agents/release-scribe")["memory"].is_null());

  // The last path holds an encoded slash inside the id. It must stay part of the id and miss, not
  // be cut down to the agent head-of-architecture.
  for (const std::string path : {"/v1/agents/ghost", "/v1/agents/ghost/versions", "/v1/agents/ghost/access",
                                 "/v1/agents/ghost/grant?project=halcyr-core", "/v1/agents/head-of-architecture%2Fx"}) {
    EXPECT_TRUE(is_problem(get(path), 404)) << path;
  }
}

TEST_F(Agents, AnAccessChangeIsCheckedStoredAndCompiledIntoTheGrant) {
  const std::string agent = "go-code-reviewer";
  // Kept as a snapshot, so the refused writes below can be shown to have changed nothing.
  json before = ok("/v1/agents/" + agent + "/access");
  ASSERT_EQ(before["projects"].size(), 1u);
  EXPECT_EQ(before["access"]["halcyr-core"]["GitHub"], "read");

  struct Bad {
    json body;
    std::string field;
  };
  // Each row breaks one thing: an unknown mode, an unknown project, a resource, a missing project
  // and a mode of the wrong type. Jira does exist in chain-indexer, so the resource has to be
  // checked against the named project.
  for (const auto& bad : std::vector<Bad>{{{{"project", "halcyr-core"}, {"mode", "admin"}}, "mode"},
                                          {{{"project", "nowhere"}, {"mode", "read"}}, "project"},
                                          {{{"project", "halcyr-core"}, {"resource", "Jira"}, {"mode", "read"}}, "resource"},
                                          {{{"mode", "read"}}, "project"},
                                          {{{"project", "halcyr-core"}, {"mode", 1}}, "mode"}}) {
    const auto a = put_access(agent, bad.body);
    ASSERT_TRUE(is_problem(a, 422)) << bad.body.dump();
    EXPECT_EQ(a.json()["errors"][0]["loc"], json::array({"body", bad.field})) << a.body;
  }
  EXPECT_EQ(ok("/v1/agents/" + agent + "/access"), before);

  // One resource, then a whole project the agent was not wired into.
  auto a = put_access(agent, {{"project", "halcyr-core"}, {"resource", "Postgres"}, {"mode", "write"}});
  ASSERT_EQ(a.status, 200u) << a.body;
  EXPECT_EQ(a.json()["access"]["halcyr-core"]["Postgres"], "write");
  a = put_access(agent, {{"project", "chain-indexer"}, {"mode", "read"}});
  ASSERT_EQ(a.status, 200u) << a.body;
  const json after = a.json();
  // The write answers with the same document that a later read gives.
  EXPECT_EQ(after, ok("/v1/agents/" + agent + "/access"));
  ASSERT_EQ(after["projects"].size(), 2u);
  // Without a resource the mode goes to the whole project, here its three resources.
  EXPECT_EQ(after["access"]["chain-indexer"], json::parse(R"({"GitLab":"read","Jira":"read","lumvec":"read"})"));

  const json core = ok("/v1/agents/" + agent + "/grant?project=halcyr-core");
  ASSERT_EQ(core["granted"].size(), 2u);
  const json chain = ok("/v1/agents/" + agent + "/grant?project=chain-indexer");
  // The three resources of chain-indexer split into one granted and two unavailable, so access
  // alone does not make a resource part of the grant.
  EXPECT_EQ(chain["granted"].size(), 1u);
  EXPECT_EQ(chain["unavailable"].size(), 2u);
  // Project keys travel encoded; an unknown one is not found, a missing one is refused.
  EXPECT_TRUE(is_problem(get("/v1/agents/" + agent + "/grant?project=halcyr-core%2F.."), 404));
  EXPECT_TRUE(is_problem(get("/v1/agents/" + agent + "/grant"), 422));
}

TEST_F(Agents, WritesTakeTheSharedGuardAndWorkspacesKeepTheirOwnAccess) {
  const std::string path = "/v1/agents/qa-backend/access";
  const json body = {{"project", "halcyr-core"}, {"mode", "write"}};
  // The four refusals each spoil one part of an otherwise good request: foreign origin, no token,
  // a workspace the user is not in, and a content type other than JSON.
  EXPECT_TRUE(is_problem(send_json(port, "PUT", path, body, bearer(user.token, {{"Origin", "http://evil.example"}})), 403));
  EXPECT_TRUE(is_problem(send_json(port, "PUT", path, body), 401));
  EXPECT_TRUE(is_problem(send_json(port, "PUT", path, body, bearer(user.token, {{"X-Halcyr-Workspace", "ws_not_mine"}})), 403));
  EXPECT_TRUE(is_problem(send(port, "PUT", path, bearer(user.token, {{"Content-Type", "text/plain"}}), body.dump()), 415));
  // Read after the refusals. The body asked for write on the whole project, so a leaked write
  // would show up here.
  const json untouched = ok(path);
  EXPECT_EQ(untouched["access"]["halcyr-core"], json::parse(R"({"Postgres":"read"})"));

  const json mine = ok("/v1/workspaces")["workspaces"];
  ASSERT_GE(mine.size(), 2u);
  const std::string first = mine[0]["workspace_id"], second = mine[1]["workspace_id"];
  ASSERT_EQ(put_access("qa-backend", body, {{"X-Halcyr-Workspace", first}}).status, 200u);
  // The second workspace is read after the write to the first, so shared storage would show as a
  // difference.
  EXPECT_EQ(get(path, {{"X-Halcyr-Workspace", second}}).json()["access"]["halcyr-core"], untouched["access"]["halcyr-core"]);
  EXPECT_EQ(get(path, {{"X-Halcyr-Workspace", first}}).json()["access"]["halcyr-core"]["GitHub"], "write");
}

TEST_F(Agents, ProjectsListByKindAndShowStoredSecretsOnlyMasked) {
  EXPECT_EQ(ok("/v1/projects")["projects"].size(), 4u);
  const json ops = ok("/v1/projects?kind=ops")["projects"];
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0]["key"], "ops-runbooks");
  EXPECT_EQ(ok("/v1/projects?kind=all")["projects"].size(), 4u);
  EXPECT_TRUE(ok("/v1/projects/ops-runbooks/integrations")["integrations"].empty());
  const json core = ok("/v1/projects/halcyr-core/integrations")["integrations"];
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(core.empty());
  for (const auto& i : core) {
    ASSERT_TRUE(i.contains("masked"));
    EXPECT_NE(i["masked"].get<std::string>().find("…"), std::string::npos) << i.dump();
  }
  EXPECT_TRUE(is_problem(get("/v1/projects/nowhere/integrations"), 404));
}

}  // namespace
}  // namespace halcyr::testing
