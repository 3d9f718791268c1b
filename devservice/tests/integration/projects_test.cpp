// Projects over real sockets: create, rename and move between channels,
// delete; epics (create, retitle, lifecycle, filing under a capability,
// delete); products and capabilities (delete takes what is under them);
// bodies refused field by field; viewers may look but not change;
// integrations (secrets never echoed, refusals answered as verdicts) and the
// repository working set.
#include <gtest/gtest.h>

#include "harness.h"

namespace halcyr::testing {
namespace {

using nlohmann::json;

class Projects : public ::testing::Test {
 protected:
  Devservice service{{"--memory", "--seed", "demo"}};
  unsigned short port = service.port();
  SignedIn member = sign_in(port, "priya.nair@example.com");
  SignedIn viewer = sign_in(port, "sven.holt@example.com");

  Answer as(const SignedIn& who, const std::string& method, const std::string& path,
            const json& body = nullptr) {
    Headers headers = bearer(who.token, {{"X-Halcyr-Workspace", "ws_demo"}});
    if (body.is_null()) return send(port, method, path, headers);
    return send_json(port, method, path, body, headers);
  }
  Answer call(const std::string& method, const std::string& path, const json& body = nullptr) {
    return as(member, method, path, body);
  }
  json project(const std::string& key) {
    const auto list = call("GET", "/v1/projects").json()["projects"];
    for (const auto& p : list) {
      if (p["key"] == key) return p;
    }
    return nullptr;
  }
  json epic(const std::string& key, const std::string& id) {
    // Held by name: a range over a member of a temporary would outlive the temporary.
    const json p = project(key);
    for (const auto& e : p["epics"]) {
      if (e["id"] == id) return e;
    }
    return nullptr;
  }
};

TEST_F(Projects, CreateRenameMoveAndDelete) {
  const json body = {{"slug", "customer-portal"}, {"name", "  Customer Portal "},
                     {"kind", "product"},         {"source_type", "GIT"},
                     {"git_ref", nullptr},        {"channel", " trading "}};
  const Answer made = call("POST", "/v1/projects", body);
  ASSERT_EQ(made.status, 201u) << made.body;
  EXPECT_EQ(made.json()["key"], "customer-portal");
  EXPECT_EQ(made.json()["name"], "Customer Portal");
  EXPECT_EQ(project("customer-portal")["channel"], "trading");
  EXPECT_TRUE(is_problem(call("POST", "/v1/projects", body), 409));

  // A rename without a channel keeps the channel; with one it moves the project.
  ASSERT_EQ(call("PATCH", "/v1/projects/customer-portal", {{"name", "Portal"}}).status, 200u);
  EXPECT_EQ(project("customer-portal")["channel"], "trading");
  ASSERT_EQ(call("PATCH", "/v1/projects/customer-portal", {{"name", "Portal"}, {"channel", "core"}})
                .status,
            200u);
  EXPECT_EQ(project("customer-portal")["name"], "Portal");
  EXPECT_EQ(project("customer-portal")["channel"], "core");

  EXPECT_EQ(call("DELETE", "/v1/projects/customer-portal").status, 204u);
  EXPECT_TRUE(project("customer-portal").is_null());
  EXPECT_TRUE(is_problem(call("DELETE", "/v1/projects/customer-portal"), 404));
  EXPECT_TRUE(is_problem(call("PATCH", "/v1/projects/customer-portal", {{"name", "x"}}), 404));
}

TEST_F(Projects, RefusesBadBodiesFieldByField) {
  struct Case {
    std::string method, path;
    json body;
    std::string field;
  };
  const std::vector<Case> cases = {
      {"POST", "/v1/projects", {{"slug", "ab"}, {"name", "Two"}, {"channel", "x"}}, "slug"},
      {"POST", "/v1/projects", {{"slug", "-abc"}, {"name", "Lead"}, {"channel", "x"}}, "slug"},
      {"POST", "/v1/projects", {{"slug", "a--b"}, {"name", "Double"}, {"channel", "x"}}, "slug"},
      {"POST", "/v1/projects", {{"slug", "Upper"}, {"name", "Case"}, {"channel", "x"}}, "slug"},
      {"POST", "/v1/projects", {{"slug", "fine"}, {"name", "   "}, {"channel", "x"}}, "name"},
      {"POST", "/v1/projects", {{"slug", "fine"}, {"name", "Fine"}, {"channel", "  "}}, "channel"},
      {"POST", "/v1/projects", {{"slug", "fine"}, {"name", "Fine"}}, "channel"},
      {"POST",
       "/v1/projects",
       {{"slug", "fine"}, {"name", "Fine"}, {"channel", "x"}, {"source_type", "SVN"}},
       "source_type"},
      {"PATCH", "/v1/projects/halcyr-core", {{"name", "Bell\x07"}}, "name"},
      {"POST",
       "/v1/projects/halcyr-core/epics",
       {{"slug", "fine"}, {"title", "T"}, {"lifecycle", "done"}},
       "lifecycle"},
      {"POST",
       "/v1/projects/halcyr-core/epics",
       {{"slug", "fine"}, {"title", "T"}, {"completion_pct", 101}},
       "completion_pct"},
      {"PATCH", "/v1/projects/halcyr-core/epics/route-scoring", {{"status", "shipped"}}, "status"},
      {"PUT",
       "/v1/projects/halcyr-core/epics/route-scoring/capability",
       {{"capability_id", "nowhere"}},
       "capability_id"},
      {"PATCH", "/v1/projects/halcyr-core/products/routing", {{"state", "active"}}, "state"},
      {"POST",
       "/v1/projects/halcyr-core/products/routing/capabilities",
       {{"slug", "fine"}, {"name", "F"}, {"maturity", "in-flight"}},
       "maturity"},
  };
  for (const auto& c : cases) {
    const Answer a = call(c.method, c.path, c.body);
    ASSERT_TRUE(is_problem(a, 422)) << c.method << " " << c.path << " " << c.body.dump();
    const json errors = a.json()["errors"];
    ASSERT_FALSE(errors.empty()) << a.body;
    EXPECT_EQ(errors[0]["loc"], json::array({"body", c.field})) << c.body.dump();
  }
  EXPECT_TRUE(is_problem(
      call("PATCH", "/v1/projects/halcyr-core/epics/route-scoring", json::object()), 422));
}

TEST_F(Projects, EpicsMoveThroughTheLifecycleAndFileUnderCapabilities) {
  const Answer made = call("POST", "/v1/projects/halcyr-core/epics",
                           {{"slug", "checkout-hardening"},
                            {"title", "Checkout hardening"},
                            {"sub_area", nullptr},
                            {"lifecycle", "defined"},
                            {"completion_pct", 0}});
  ASSERT_EQ(made.status, 201u) << made.body;
  EXPECT_EQ(made.json()["id"], "checkout-hardening");
  EXPECT_TRUE(made.json()["sub_area"].is_null());
  EXPECT_TRUE(made.json()["capability_id"].is_null());
  EXPECT_TRUE(is_problem(call("POST", "/v1/projects/halcyr-core/epics",
                              {{"slug", "checkout-hardening"}, {"title", "Again"}}),
                         409));

  const std::string path = "/v1/projects/halcyr-core/epics/checkout-hardening";
  ASSERT_EQ(call("PATCH", path, {{"status", "in-flight"}}).status, 200u);
  ASSERT_EQ(call("PATCH", path, {{"title", "Checkout, hardened"}}).status, 200u);
  json e = epic("halcyr-core", "checkout-hardening");
  EXPECT_EQ(e["status"], "in-flight");
  EXPECT_EQ(e["title"], "Checkout, hardened");

  ASSERT_EQ(call("PUT", path + "/capability", {{"capability_id", "spend-caps"}}).status, 200u);
  EXPECT_EQ(epic("halcyr-core", "checkout-hardening")["capability_id"], "spend-caps");
  ASSERT_EQ(call("PUT", path + "/capability", {{"capability_id", ""}}).status, 200u);
  EXPECT_TRUE(epic("halcyr-core", "checkout-hardening")["capability_id"].is_null());

  // The aggregate counts follow the epics.
  const json before = project("halcyr-core")["aggregate_activity"];
  EXPECT_EQ(call("DELETE", path).status, 204u);
  const json after = project("halcyr-core")["aggregate_activity"];
  EXPECT_EQ(after["epics_total"].get<int>(), before["epics_total"].get<int>() - 1);
  EXPECT_EQ(after["epics_in_flight"].get<int>(), before["epics_in_flight"].get<int>() - 1);
  EXPECT_TRUE(is_problem(call("DELETE", path), 404));
  EXPECT_TRUE(is_problem(call("PATCH", path, {{"status", "closed"}}), 404));
}

TEST_F(Projects, DeletingAProductTakesItsCapabilitiesAndTheirEpics) {
  ASSERT_EQ(call("POST", "/v1/projects/chain-indexer/products",
                 {{"slug", "explorer"}, {"name", "Explorer"}})
                .status,
            201u);
  EXPECT_TRUE(is_problem(call("POST", "/v1/projects/chain-indexer/products",
                              {{"slug", "explorer"}, {"name", "Again"}}),
                         409));
  const Answer cap = call("POST", "/v1/projects/chain-indexer/products/explorer/capabilities",
                          {{"slug", "search"}, {"name", "Search"}});
  ASSERT_EQ(cap.status, 201u) << cap.body;
  EXPECT_EQ(cap.json()["maturity"], "proposed");
  EXPECT_TRUE(is_problem(call("POST", "/v1/projects/chain-indexer/products/nowhere/capabilities",
                              {{"slug", "other"}, {"name", "Other"}}),
                         404));
  ASSERT_EQ(call("PATCH", "/v1/projects/chain-indexer/products/explorer", {{"state", "in-flight"}})
                .status,
            200u);
  EXPECT_EQ(project("chain-indexer")["products"][0]["state"], "in-flight");

  ASSERT_EQ(call("PUT", "/v1/projects/chain-indexer/epics/block-backfill/capability",
                 {{"capability_id", "search"}})
                .status,
            200u);
  EXPECT_EQ(call("DELETE", "/v1/projects/chain-indexer/products/explorer").status, 204u);
  const json after = project("chain-indexer");
  EXPECT_TRUE(after["products"].empty());
  EXPECT_TRUE(epic("chain-indexer", "block-backfill").is_null());
  EXPECT_FALSE(epic("chain-indexer", "reorg-handling").is_null());
}

TEST_F(Projects, ViewersMayLookButNotChange) {
  EXPECT_EQ(as(viewer, "GET", "/v1/projects").status, 200u);
  struct Case {
    std::string method, path;
    json body;
  };
  for (const auto& c : std::vector<Case>{
           {"POST", "/v1/projects", {{"slug", "mine"}, {"name", "Mine"}, {"channel", "x"}}},
           {"PATCH", "/v1/projects/halcyr-core", {{"name", "Taken over"}}},
           {"DELETE", "/v1/projects/halcyr-core", nullptr},
           {"POST", "/v1/projects/halcyr-core/epics", {{"slug", "mine"}, {"title", "Mine"}}},
           {"DELETE", "/v1/projects/halcyr-core/products/routing", nullptr},
       }) {
    EXPECT_TRUE(is_problem(as(viewer, c.method, c.path, c.body), 403)) << c.method << " " << c.path;
  }
  EXPECT_EQ(project("halcyr-core")["name"], "Halcyr Core");
}

TEST_F(Projects, KeysAreOneEncodedPathSegment) {
  // An encoded slash stays inside the key: it names no project, and reaches no other route.
  EXPECT_TRUE(is_problem(call("DELETE", "/v1/projects/halcyr-core%2Fepics%2Froute-scoring"), 404));
  EXPECT_FALSE(epic("halcyr-core", "route-scoring").is_null());
}

TEST_F(Projects, IntegrationsKeepOnlyTheMaskedSecret) {
  const std::string base = "/v1/projects/docs-site/integrations/";
  const std::string secret = "glpat-0123456789-secret-tail";
  // A refused secret is a verdict, not a request error, and nothing is kept.
  const Answer refused = call("POST", base + "GitLab/connect", {{"secret", "short"}});
  ASSERT_EQ(refused.status, 200u) << refused.body;
  EXPECT_EQ(refused.json()["ok"], false);
  EXPECT_FALSE(refused.json()["reason"].get<std::string>().empty());
  EXPECT_EQ(call("GET", base.substr(0, base.size() - 1)).json()["integrations"].size(), 1u);

  const Answer made = call("POST", base + "GitLab/connect",
                           {{"secret", secret}, {"config", {{"writeBranchPrefix", " bots/ "}}}});
  ASSERT_EQ(made.status, 200u) << made.body;
  EXPECT_EQ(made.json()["ok"], true);
  const json integration = made.json()["integration"];
  EXPECT_EQ(integration["status"], "connected");
  EXPECT_EQ(integration["config"]["writeBranchPrefix"], "bots/");
  EXPECT_EQ(made.body.find("0123456789"), std::string::npos) << made.body;
  const Answer list = call("GET", "/v1/projects/docs-site/integrations");
  EXPECT_EQ(list.body.find("0123456789"), std::string::npos) << list.body;
  EXPECT_TRUE(is_problem(call("POST", base + "GitLab/connect", {{"secret", secret}}), 409));

  // A refused replacement marks the integration in error and keeps the stored mask.
  const Answer replaced =
      call("POST", base + "GitLab/credentials", {{"secret", "invalid-token-123"}});
  ASSERT_EQ(replaced.status, 200u) << replaced.body;
  EXPECT_EQ(replaced.json()["integration"]["status"], "error");
  EXPECT_EQ(replaced.json()["integration"]["masked"], integration["masked"]);
  EXPECT_EQ(call("POST", base + "GitLab/validate").json()["integration"]["status"], "error");
  ASSERT_EQ(call("POST", base + "GitLab/credentials", {{"secret", secret}})
                .json()["integration"]["status"],
            "connected");
  EXPECT_EQ(call("POST", base + "GitLab/validate").json()["integration"]["status"], "connected");

  const Answer left = call("DELETE", base + "GitLab");
  ASSERT_EQ(left.status, 200u);
  EXPECT_EQ(left.json()["integrations"].size(), 1u);
  EXPECT_TRUE(is_problem(call("DELETE", base + "GitLab"), 404));
}

TEST_F(Projects, IntegrationBodiesAreChecked) {
  struct Case {
    std::string name;
    json body;
  };
  for (const auto& c : std::vector<Case>{
           {"Jira", {{"secret", "jira-token-1234"}, {"config", {{"email", "a@example.com"}}}}},
           {"Jira",
            {{"secret", "jira-token-1234"},
             {"config", {{"baseUrl", "https://x.example"}, {"email", "  "}}}}},
           {"GitHub", {{"config", {{"owner", "me"}}}}},
           {"GitHub", {{"secret", "ghp_0123456789abcdef"}, {"config", {{"password", "x"}}}}},
           {"lumvec", {{"secret", "anything-at-all"}}},
       }) {
    EXPECT_TRUE(is_problem(
        call("POST", "/v1/projects/ops-runbooks/integrations/" + c.name + "/connect", c.body), 422))
        << c.name << " " << c.body.dump();
  }
  const Answer lumvec =
      call("POST", "/v1/projects/ops-runbooks/integrations/lumvec/connect", json::object());
  ASSERT_EQ(lumvec.status, 200u) << lumvec.body;
  EXPECT_EQ(lumvec.json()["ok"], true);
  EXPECT_TRUE(is_problem(
      call("POST", "/v1/projects/ops-runbooks/integrations/Trello/connect", json::object()), 404));
}

TEST_F(Projects, TheWorkingSetIsSavedWholeAndChecked) {
  EXPECT_EQ(call("GET", "/v1/projects/chain-indexer/repos").json()["repos"][0]["path"],
            "chain/indexer");
  const json set = {
      {"repos",
       {{{"name", "indexer"}, {"path", "chain/indexer"}, {"role", "primary"}, {"git_ref", ""}},
        {{"name", "shared-indexer"},
         {"path", "chain/shared/indexer.git"},
         {"role", "warm"},
         {"git_ref", "release/2"}}}}};
  const Answer saved = call("PUT", "/v1/projects/chain-indexer/repos", set);
  ASSERT_EQ(saved.status, 200u) << saved.body;
  EXPECT_EQ(call("GET", "/v1/projects/chain-indexer/repos").json()["repos"], set["repos"]);

  const auto repo = [](std::string name, std::string path, std::string role, std::string ref) {
    return json{{"name", name}, {"path", path}, {"role", role}, {"git_ref", ref}};
  };
  for (const auto& bad : std::vector<json>{
           {{"repos", {repo("a", "x/a", "primary", ""), repo("a", "x/b", "warm", "")}}},
           {{"repos", {repo("a", "x/a", "primary", ""), repo("b", "x/b", "primary", "")}}},
           {{"repos", {repo("a", "x/../a", "primary", "")}}},
           {{"repos", {repo("a", "/x/a", "primary", "")}}},
           {{"repos", {repo("a", "x/a", "owner", "")}}},
           {{"repos", {repo("a", "x/a", "primary", "main..evil")}}},
           {{"repos", "all"}},
       }) {
    EXPECT_TRUE(is_problem(call("PUT", "/v1/projects/chain-indexer/repos", bad), 422))
        << bad.dump();
  }
  EXPECT_EQ(call("GET", "/v1/projects/chain-indexer/repos").json()["repos"], set["repos"]);

  const Answer candidates =
      call("GET", "/v1/projects/chain-indexer/integrations/GitLab/repo-candidates");
  ASSERT_EQ(candidates.status, 200u) << candidates.body;
  EXPECT_FALSE(candidates.json()["candidates"].empty());
  EXPECT_TRUE(
      is_problem(call("GET", "/v1/projects/docs-site/integrations/GitLab/repo-candidates"), 409));
  EXPECT_TRUE(
      is_problem(call("GET", "/v1/projects/chain-indexer/integrations/Jira/repo-candidates"), 404));
}

}  // namespace
}  // namespace halcyr::testing
