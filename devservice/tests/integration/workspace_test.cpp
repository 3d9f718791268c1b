// Tokens and workspaces on every /v1 request.
#include <gtest/gtest.h>

#include "harness.h"

namespace halcyr::testing {
namespace {

// GoogleTest builds a new fixture for each test, so each one talks to its own demo-seeded service,
// and accounts made in one test are not there in the next.
class Workspace : public ::testing::Test {
 protected:
  Devservice service{{"--memory", "--seed", "demo"}};
  // Members initialise in declaration order, so this has to stay below service, whose port it
  // reads.
  unsigned short port = service.port();
};

TEST_F(Workspace, RequestsWithoutAGoodTokenAre401) {
  const auto user = sign_in(port, "w@example.com");
  std::string tampered = user.token;
  // The middle character becomes A, or B if it already was A, so the token is sure to change
  // whatever it held. Its length stays the same, which leaves the content check as the thing that
  // must refuse it.
  tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
  const std::vector<std::pair<std::string, Headers>> cases = {
      {"no header", {}},
      {"empty bearer", {{"Authorization", "Bearer "}}},
      {"basic scheme", {{"Authorization", "Basic dXNlcjpwYXNz"}}},
      {"junk token", {{"Authorization", "Bearer not.a.token"}}},
      {"tampered token", {{"Authorization", "Bearer " + tampered}}},
  };
  for (const auto& [name, headers] : cases) {
    // The targets cover both the /v1 routes and /auth/me, so the same refusal has to hold under
    // each prefix.
    for (const char* target : {"/v1/workspaces", "/v1/brain/status", "/auth/me"}) {
      const auto a = send(port, "GET", target, headers);
      EXPECT_TRUE(is_problem(a, 401)) << name << " " << target;
      // A 401 has to name the scheme it expects, and it must not name a workspace, since no caller
      // was established who could own one.
      EXPECT_EQ(a.header("www-authenticate"), "Bearer") << name;
      EXPECT_FALSE(a.has_header("x-halcyr-workspace")) << name;
    }
  }
  // A lower-case scheme is still a bearer token.
  EXPECT_EQ(send(port, "GET", "/v1/workspaces", {{"Authorization", "bearer " + user.token}}).status,
            200u);
}

TEST_F(Workspace, TokenFromAnotherKeyIs401) {
  Devservice other{{"--memory"}};
  // This token is genuine for the service that issued it, which sets the case apart from the
  // malformed and altered tokens above.
  const auto stranger = sign_in(other.port(), "w@example.com");
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/workspaces", bearer(stranger.token)), 401));
}

TEST_F(Workspace, HealthNeedsNoToken) {
  const auto a = send(port, "GET", "/v1/health");
  ASSERT_EQ(a.status, 200u);
  EXPECT_EQ(a.json()["status"], "ok");
  EXPECT_FALSE(a.json()["service"].get<std::string>().empty());
}

TEST_F(Workspace, NewAccountOwnsAPersonalWorkspaceAndJoinsTheDemo) {
  const auto user = sign_in(port, "new@example.com");
  const auto a = send(port, "GET", "/v1/workspaces", bearer(user.token));
  ASSERT_EQ(a.status, 200u);
  // The order is part of the contract: the personal workspace comes first and the demo second.
  // Other tests here take index 0 as the personal one.
  const auto list = a.json()["workspaces"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["role"], "owner");
  EXPECT_EQ(list[1]["workspace_id"], "ws_demo");
  EXPECT_EQ(list[1]["name"], "Halcyr Demo");
  EXPECT_EQ(list[1]["role"], "member");

  // Two accounts never share their personal workspace.
  const auto other = sign_in(port, "other@example.com");
  const auto theirs = send(port, "GET", "/v1/workspaces", bearer(other.token)).json()["workspaces"];
  EXPECT_NE(theirs[0]["workspace_id"], list[0]["workspace_id"]);
}

TEST_F(Workspace, AbsentOrNewHeaderAdoptsTheFirstWorkspace) {
  const auto user = sign_in(port, "adopt@example.com");
  const std::string personal = send(port, "GET", "/v1/workspaces", bearer(user.token))
                                   .json()["workspaces"][0]["workspace_id"];
  // No header, the word new and an empty value must all resolve to the same fallback, and the
  // answer's own header tells the client which workspace that was.
  for (const Headers& extra :
       {Headers{}, Headers{{"X-Halcyr-Workspace", "new"}}, Headers{{"X-Halcyr-Workspace", ""}}}) {
    const auto a = send(port, "GET", "/v1/brain/status", bearer(user.token, extra));
    ASSERT_EQ(a.status, 200u);
    EXPECT_EQ(a.header("x-halcyr-workspace"), personal);
  }
  // The demo is second in this account's list, so getting it back shows that the header was
  // honoured and not replaced by the fallback.
  const auto chosen = send(port, "GET", "/v1/brain/status",
                           bearer(user.token, {{"X-Halcyr-Workspace", "ws_demo"}}));
  EXPECT_EQ(chosen.header("x-halcyr-workspace"), "ws_demo");
}

TEST_F(Workspace, ForeignWorkspaceIs403WithTheHealDetail) {
  const auto alice = sign_in(port, "alice@example.com");
  const auto bob = sign_in(port, "bob@example.com");
  const std::string bobs = send(port, "GET", "/v1/workspaces", bearer(bob.token))
                               .json()["workspaces"][0]["workspace_id"];
  // One id belongs to another account and the other exists nowhere. Both must get the same 403 and
  // detail, so a caller cannot find out which ids are real.
  for (const std::string& ws : {bobs, std::string("ws_nonexistent")}) {
    const auto a =
        send(port, "GET", "/v1/workspaces", bearer(alice.token, {{"X-Halcyr-Workspace", ws}}));
    ASSERT_TRUE(is_problem(a, 403));
    EXPECT_NE(a.json()["detail"].get<std::string>().find("not a member of the workspace"),
              std::string::npos);
  }
  // The client's heal: repeat without the header, adopt what the service names.
  const auto healed = send(port, "GET", "/v1/workspaces", bearer(alice.token));
  EXPECT_EQ(healed.status, 200u);
  EXPECT_FALSE(healed.header("x-halcyr-workspace").empty());
}

TEST_F(Workspace, InboundListIsOnlyForTheSignedInPrincipal) {
  const auto user = sign_in(port, "in@example.com");
  const auto mine =
      send(port, "GET", "/v1/handoff/inbound?principal_id=" + user.sub, bearer(user.token));
  ASSERT_EQ(mine.status, 200u) << mine.body;
  EXPECT_EQ(mine.json()["pending_count"], 1);  // the demo welcome packet
  ASSERT_EQ(mine.json()["items"].size(), 1u);
  EXPECT_EQ(mine.json()["items"][0]["recipient_principal_id"], user.sub);
  EXPECT_EQ(mine.json()["items"][0]["status"], "pending");

  // This account really exists, so the 403 below is about whose list is asked for and not about an
  // unknown id.
  const auto other = sign_in(port, "other@example.com");
  const auto theirs =
      send(port, "GET", "/v1/handoff/inbound?principal_id=" + other.sub, bearer(user.token));
  ASSERT_TRUE(is_problem(theirs, 403));
  // The membership phrase must be missing from this 403. A client that answers the phrase by
  // dropping its workspace header would otherwise repeat the request to no effect.
  EXPECT_EQ(theirs.json()["detail"].get<std::string>().find("not a member of the workspace"),
            std::string::npos);

  // Leaving out principal_id is a malformed request; it does not default to the caller.
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/handoff/inbound", bearer(user.token)), 422));
}

TEST(WorkspaceEmptySeed, NoDemoWorkspaceAndNoPacket) {
  // The demo fixture is not used here because its service would already hold the demo workspace.
  // With the empty seed the list shrinks from two entries to one.
  Devservice service{{"--memory", "--seed", "empty"}};
  const auto user = sign_in(service.port(), "solo@example.com");
  const auto list =
      send(service.port(), "GET", "/v1/workspaces", bearer(user.token)).json()["workspaces"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["role"], "owner");
  const auto inbound = send(service.port(), "GET", "/v1/handoff/inbound?principal_id=" + user.sub,
                            bearer(user.token))
                           .json();
  EXPECT_EQ(inbound["pending_count"], 0);
  EXPECT_TRUE(inbound["items"].empty());
}

}  // namespace
}  // namespace halcyr::testing
