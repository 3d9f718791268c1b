// Knowledge vaults, the atlas and training rounds over real sockets: access
// checks, the atlas not taken for an agent id, and proposals honouring their
// Idempotency-Key.
#include <gtest/gtest.h>

#include "harness.h"

namespace halcyr::testing {
namespace {

using nlohmann::json;

// Checks who may read the agents' knowledge and training rounds, and that proposing a round can be
// repeated without creating it twice. Each test gets its own in-memory service and one signed-in
// user; `propose` posts a round under a chosen key, and `rounds` reads the stored list back, so a
// test can compare what was answered with what was kept. The members depend on each other in
// declaration order: the service gives the port, and the port is needed to sign in.
class Knowledge : public ::testing::Test {
 protected:
  Devservice service{{"--memory", "--test-controls"}};
  unsigned short port = service.port();
  SignedIn user = sign_in(port, "knowledge@example.com");

  Answer propose(const std::string& agent, const json& body, const std::string& key) {
    Headers headers = bearer(user.token);
    // An empty key leaves the header out altogether, which is how the missing-key case is made.
    if (!key.empty()) headers.emplace_back("Idempotency-Key", key);
    return send_json(port, "POST", "/v1/agents/" + agent + "/training-rounds", body, headers);
  }
  json rounds(const std::string& agent) {
    const auto a =
        send(port, "GET", "/v1/agents/" + agent + "/training-rounds", bearer(user.token));
    // EXPECT rather than ASSERT, since gtest's ASSERT macros can be used only in functions that
    // return void.
    EXPECT_EQ(a.status, 200u) << a.body;
    return a.json()["training_rounds"];
  }
};

TEST_F(Knowledge, ReadsAreForSignedInMembersAndUnknownAgentsAre404) {
  struct Case {
    std::string method, path;
  };
  const Case reads[] = {{"GET", "/v1/agents/atlas"},
                        {"GET", "/v1/agents/architecture-lead/knowledge-graph"},
                        {"GET", "/v1/agents/architecture-lead/training-rounds"}};
  // Each path is read three ways: as a member (200), without a token (401) and with a workspace
  // the user does not belong to (403).
  for (const auto& c : reads) {
    EXPECT_EQ(send(port, c.method, c.path, bearer(user.token)).status, 200u) << c.path;
    EXPECT_TRUE(is_problem(send(port, c.method, c.path), 401)) << c.path;
    EXPECT_TRUE(is_problem(
        send(port, c.method, c.path, bearer(user.token, {{"X-Halcyr-Workspace", "ws_not_mine"}})),
        403))
        << c.path;
  }
  // `%2E%2E` decodes to `..`; it has to be looked up as an agent id and not found, rather than
  // resolved as a step up the path.
  for (const char* path : {"/v1/agents/nobody/knowledge-graph", "/v1/agents/nobody/training-rounds",
                           "/v1/agents/%2E%2E/knowledge-graph"}) {
    EXPECT_TRUE(is_problem(send(port, "GET", path, bearer(user.token)), 404)) << path;
  }
  // Blank guidance is accepted for a known agent, so the 404 can come only from the name.
  EXPECT_TRUE(is_problem(propose("nobody", {{"guidance", ""}}, "k-nobody"), 404));
}

TEST_F(Knowledge, TheAtlasAnswersItsOwnDocumentAndVaultsDifferPerAgent) {
  const json atlas = send(port, "GET", "/v1/agents/atlas", bearer(user.token)).json();
  EXPECT_GE(atlas["nodes"].size(), 30u);
  // Ties the summary to the data: the count in `stats` must match the nodes actually listed.
  EXPECT_EQ(atlas["stats"]["agents"], atlas["nodes"].size());

  const auto vault = [&](const std::string& id) {
    return send(port, "GET", "/v1/agents/" + id + "/knowledge-graph", bearer(user.token)).json();
  };
  EXPECT_EQ(vault("architecture-lead")["stats"]["notes"], 200);
  EXPECT_EQ(vault("release-warden")["notes"].size(), 0u);
  EXPECT_GT(vault("qa-backend")["links"].size(), 0u);
}

TEST_F(Knowledge, AProposalRepeatedUnderItsKeyIsOneRoundAndAnotherBodyUnderItIsRefused) {
  const json body = {{"guidance", "  Prefer the \"lower\" tier on ties.  "}};
  const auto first = propose("architecture-lead", body, "retry-key-1");
  ASSERT_EQ(first.status, 201u) << first.body;
  const json round = first.json();
  // Blanks at both ends are trimmed, while the quotes inside survive the round trip.
  EXPECT_EQ(round["guidance"], "Prefer the \"lower\" tier on ties.");
  EXPECT_EQ(round["status"], "PROPOSED");

  const auto again = propose("architecture-lead", body, "retry-key-1");
  // 201 means a round was created, 200 that the key was recognised and the earlier round returned.
  ASSERT_EQ(again.status, 200u) << again.body;
  EXPECT_EQ(again.json()["round_id"], round["round_id"]);

  const json list = rounds("architecture-lead");
  int found = 0;
  // The comparison adds 0 or 1, so a duplicate entry would make the sum 2.
  for (const auto& r : list) found += r["round_id"] == round["round_id"];
  EXPECT_EQ(found, 1);
  EXPECT_EQ(list[0]["round_id"], round["round_id"]) << "newest first";

  EXPECT_TRUE(
      is_problem(propose("architecture-lead", {{"guidance", "other"}}, "retry-key-1"), 422));
  // The body is identical and the agent alone differs, so a key is bound to its target as well as
  // to its content.
  EXPECT_TRUE(is_problem(propose("code-reviewer", body, "retry-key-1"), 422))
      << "same key, another agent";
  EXPECT_TRUE(is_problem(propose("architecture-lead", body, ""), 400));
  // This and the next call use fresh keys, so the 422 comes from the guidance and not from a clash
  // with `retry-key-1`.
  EXPECT_TRUE(is_problem(propose("architecture-lead", {{"guidance", 5}}, "k-bad"), 422));
  EXPECT_TRUE(is_problem(propose("architecture-lead", json::object(), "k-missing"), 422));

  // A blank guidance is a round that learns from signals only.
  const auto blank = propose("release-warden", {{"guidance", "   "}}, "k-blank");
  ASSERT_EQ(blank.status, 201u) << blank.body;
  EXPECT_EQ(blank.json()["guidance"], "");
}

TEST_F(Knowledge, AnAnswerLostOnTheWayIsRecoveredByRetryingWithTheSameKey) {
  // Arranges for one matching POST to fail with 504. The path is a route pattern with `{id}`, and
  // `times` is 1, so the second attempt goes through.
  ASSERT_EQ(send_json(port, "POST", "/_dev/faults",
                      {{"method", "POST"},
                       {"path", "/v1/agents/{id}/training-rounds"},
                       {"status", 504},
                       {"times", 1}})
                .status,
            201u);
  const json body = {{"guidance", "teach it"}};
  EXPECT_TRUE(is_problem(propose("qa-backend", body, "k-lost"), 504));
  const auto retried = propose("qa-backend", body, "k-lost");
  // 201 and not 200: the failed attempt left no round behind, so the retry creates it. The third
  // call then gets that same round back.
  ASSERT_EQ(retried.status, 201u) << retried.body;
  const auto repeat = propose("qa-backend", body, "k-lost");
  EXPECT_EQ(repeat.json()["round_id"], retried.json()["round_id"]);
  EXPECT_EQ(rounds("qa-backend").size(), 1u);
}

}  // namespace
}  // namespace halcyr::testing
