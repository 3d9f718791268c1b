// Hand-off packets over real sockets: send, inbound, pick-up and reject, with
// every principal bound to the token.
#include <gtest/gtest.h>

#include "harness.h"

namespace halcyr::testing {
namespace {

using nlohmann::json;

// Signs in two people who both work in the workspace ws_demo, one to send and one to receive. The
// members depend on each other in declaration order: service, port, then sign-ins.
class Handoff : public ::testing::Test {
 protected:
  Devservice service{{"--memory", "--seed", "demo"}};
  unsigned short port = service.port();
  SignedIn ines = sign_in(port, "ines.marlow@example.com");
  SignedIn tomas = sign_in(port, "tomas.reyes@example.com");

  // Adds the header that selects ws_demo, so the request does not depend on which workspace the
  // service would pick without it.
  static Headers in_demo(const SignedIn& who) {
    return bearer(who.token, {{"X-Halcyr-Workspace", "ws_demo"}});
  }
  // Builds a complete packet with the same workspace in all three workspace fields. The recipient
  // is a plain id and not a SignedIn, so tests can also name someone who does not exist.
  json body(const SignedIn& from, const std::string& to, const std::string& ws = "ws_demo") {
    return {{"workspace_id", ws},
            {"source_workspace_id", ws},
            {"target_workspace_id", ws},
            {"source_run_id", "cs_abc"},
            {"sender_principal_id", from.sub},
            {"recipient_principal_id", to},
            {"title", "Handoff: drift run"},
            {"summary", "drift run"},
            {"seed_body", {{"version", "kestrow.handoff.v1"}, {"summary", "drift run"}}}};
  }
  // The caller is separate from the sender written in the body, which lets a test send a packet in
  // another person's name.
  Answer post(const std::string& target, const json& b, const SignedIn& who) {
    return send_json(port, "POST", target, b, in_demo(who));
  }
  // Asks for the caller's own list: the id in the query and the token belong to the same person. A
  // mismatch has to be sent by hand, as one test below does.
  json inbound(const SignedIn& who) {
    const auto a = send(port, "GET", "/v1/handoff/inbound?principal_id=" + who.sub, in_demo(who));
    EXPECT_EQ(a.status, 200u) << a.body;
    return a.json();
  }
};

TEST_F(Handoff, SentPacketArrivesAndIsPickedUpOnce) {
  // The seeded workspace may already hold packets for this person, so the counts are compared with
  // this starting value and not with fixed numbers.
  const auto before = inbound(tomas)["pending_count"].get<int>();
  const auto sent = post("/v1/handoff", body(ines, tomas.sub), ines);
  ASSERT_EQ(sent.status, 201u) << sent.body;
  const std::string id = sent.json()["packet_id"];
  EXPECT_EQ(sent.json()["sender_principal_id"], ines.sub);
  EXPECT_EQ(sent.json()["status"], "pending");
  // A SHA-256 digest has 32 bytes, which is 64 characters in hex.
  EXPECT_EQ(sent.json()["seed_body_sha256"].get<std::string>().size(), 64u);

  const auto list = inbound(tomas);
  EXPECT_EQ(list["pending_count"], before + 1);
  EXPECT_EQ(list["items"][0]["packet_id"], id);  // newest first
  EXPECT_EQ(list["items"][0]["seed_body"]["summary"], "drift run");

  const json pick = {{"recipient_principal_id", tomas.sub}, {"target_run_id", "kestrow-pickup-1"}};
  const auto consumed = post("/v1/handoff/" + id + "/consume", pick, tomas);
  ASSERT_EQ(consumed.status, 200u) << consumed.body;
  EXPECT_EQ(consumed.json()["status"], "consumed");
  EXPECT_EQ(consumed.json()["target_run_id"], "kestrow-pickup-1");
  // Consuming takes the packet out of the pending count but not out of the list, where it still
  // appears below with its new status.
  EXPECT_EQ(inbound(tomas)["pending_count"], before);

  // A second pick-up, or a reject afterwards, is a conflict and changes nothing.
  EXPECT_TRUE(is_problem(post("/v1/handoff/" + id + "/consume", pick, tomas), 409));
  EXPECT_TRUE(is_problem(
      post("/v1/handoff/" + id + "/reject", {{"recipient_principal_id", tomas.sub}}, tomas), 409));
  EXPECT_EQ(inbound(tomas)["items"][0]["status"], "consumed");
}

TEST_F(Handoff, RejectSettlesThePacket) {
  // If the send fails there is no packet_id, and turning the resulting null into a string throws,
  // which ends the test here.
  const std::string id = post("/v1/handoff", body(ines, tomas.sub), ines).json()["packet_id"];
  const json who = {{"recipient_principal_id", tomas.sub}};
  const auto rejected = post("/v1/handoff/" + id + "/reject", who, tomas);
  ASSERT_EQ(rejected.status, 200u) << rejected.body;
  EXPECT_EQ(rejected.json()["status"], "rejected");
  // Indexing a missing key also yields null, so this fails when the field is absent as well as
  // when it is null.
  EXPECT_FALSE(rejected.json()["handled_at"].is_null());
  EXPECT_TRUE(is_problem(post("/v1/handoff/" + id + "/reject", who, tomas), 409));
}

TEST_F(Handoff, EveryPrincipalIsTheCaller) {
  // As a member of the demo workspace the stranger is refused because of the packet, not for lack
  // of membership.
  const auto stranger = sign_in(port, "stranger@example.com");  // joins the demo too
  const std::string id = post("/v1/handoff", body(ines, tomas.sub), ines).json()["packet_id"];
  // The caller is held by pointer to the fixture's members and the local stranger, which outlive
  // the table.
  struct Case {
    const char* name;
    std::string target;
    json body;
    const SignedIn* caller;
    unsigned status;
  };
  // The statuses separate three situations: 403 when the principal in the body is not the token's
  // owner, 404 when it is but the packet belongs to someone else or does not exist, and 422 when
  // the principal is missing.
  const std::vector<Case> cases = {
      {"send as someone else", "/v1/handoff", body(tomas, stranger.sub), &ines, 403},
      {"pick up for someone else", "/v1/handoff/" + id + "/consume",
       {{"recipient_principal_id", tomas.sub}}, &ines, 403},
      {"pick up someone else's packet as oneself", "/v1/handoff/" + id + "/consume",
       {{"recipient_principal_id", ines.sub}}, &ines, 404},
      {"reject someone else's packet as oneself", "/v1/handoff/" + id + "/reject",
       {{"recipient_principal_id", stranger.sub}}, &stranger, 404},
      {"no such packet", "/v1/handoff/hp_none/consume", {{"recipient_principal_id", tomas.sub}},
       &tomas, 404},
      {"recipient missing", "/v1/handoff/" + id + "/consume", json::object(), &tomas, 422},
  };
  // All but the first and the unknown-id row aim at the same pending packet. If one of them
  // settled it, later rows would show a conflict instead of their own status.
  for (const auto& c : cases) {
    EXPECT_TRUE(is_problem(post(c.target, c.body, *c.caller), c.status)) << c.name;
  }
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/handoff/inbound?principal_id=" + tomas.sub,
                              in_demo(ines)),
                         403));
  EXPECT_EQ(inbound(tomas)["items"][0]["status"], "pending");  // nothing above touched it
}

TEST_F(Handoff, RecipientAndWorkspaceMustBeShared) {
  const auto outsider = sign_in(port, "outsider@example.com");
  // The first workspace listed for the outsider serves as the personal one; no workspace header is
  // sent because its id is not known yet.
  const std::string personal = send(port, "GET", "/v1/workspaces", bearer(outsider.token))
                                   .json()["workspaces"][0]["workspace_id"];
  // Ines is not in the outsider's personal workspace, nor the outsider's
  // personal workspace's teammate.
  EXPECT_TRUE(is_problem(post("/v1/handoff", body(ines, outsider.sub, personal), ines), 403));
  // Now the sender is a member but the recipient is not, which is a 422. It bypasses post()
  // because that would add the ws_demo header.
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/v1/handoff", body(outsider, ines.sub, personal),
                                   bearer(outsider.token)),
                         422));
  // An unknown recipient and oneself as recipient are both invalid input too, although the
  // workspace itself is fine.
  EXPECT_TRUE(is_problem(post("/v1/handoff", body(ines, "u_nobody"), ines), 422));
  EXPECT_TRUE(is_problem(post("/v1/handoff", body(ines, ines.sub), ines), 422));
}

TEST_F(Handoff, MembersAreListedOnlyToMembers) {
  const auto a = send(port, "GET", "/v1/workspaces/ws_demo/members", in_demo(ines));
  ASSERT_EQ(a.status, 200u) << a.body;
  const auto members = a.json()["members"];
  // Must hold before members[0] is read below.
  ASSERT_GE(members.size(), 4u);
  EXPECT_EQ(members[0]["sub"], ines.sub);
  EXPECT_EQ(members[0]["display_name"], "Ines Marlow");
  EXPECT_EQ(members[0]["email"], "ines.marlow@example.com");
  EXPECT_EQ(members[0]["role"], "owner");

  const auto outsider = sign_in(port, "lonely@example.com");
  const std::string personal = send(port, "GET", "/v1/workspaces", bearer(outsider.token))
                                   .json()["workspaces"][0]["workspace_id"];
  // Ines is signed in but not a member there, so the workspace is reported as not found and not as
  // forbidden.
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/workspaces/" + personal + "/members",
                              in_demo(ines)),
                         404));
  // An encoded slash stays inside the one segment.
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/workspaces/ws_demo%2Fmembers/members",
                              in_demo(ines)),
                         404));
}

}  // namespace
}  // namespace halcyr::testing
