// Hand-off packets: the send body, the seed checksum and settling a packet once.
#include <gtest/gtest.h>

#include "crypto.h"
#include "handoff/rules.h"
#include "problem.h"
#include "store/accounts.h"
#include "store/handoffs.h"
#include "store/migrations.h"
#include "store/workspaces.h"

namespace halcyr {
namespace {

using json = nlohmann::json;

// A body that passes all checks, for tests to spoil one field at a time. It depends on the caller
// being u_me, on the three workspace ids being equal and on the recipient being somebody else.
json good_body() {
  return {{"workspace_id", "ws_demo"},
          {"source_workspace_id", "ws_demo"},
          {"target_workspace_id", "ws_demo"},
          {"sender_principal_id", "u_me"},
          {"recipient_principal_id", "u_mate"},
          {"source_run_id", "cs_1"},
          {"title", "Handoff: the drift run"},
          {"summary", "the drift run"},
          {"seed_body", {{"version", "kestrow.handoff.v1"}, {"intent", "x"}}}};
}

// Reads the body as the caller u_me and gives the status of the refusal, or 0 when the body is
// accepted.
unsigned status_of(const json& body) {
  try {
    read_send_body(body, "u_me");
    return 0;
  } catch (const Problem& p) {
    return p.status();
  }
}

TEST(HandoffSendBody, ReadsAGoodBodyForTheCaller) {
  const auto send = read_send_body(good_body(), "u_me");
  EXPECT_EQ(send.workspace_id, "ws_demo");
  EXPECT_EQ(send.recipient_principal_id, "u_mate");
  EXPECT_EQ(send.title, "Handoff: the drift run");
  EXPECT_EQ(send.source_run_id, "cs_1");
  EXPECT_EQ(send.seed_body["intent"], "x");
  // The sender may be left out: it is the caller anyway.
  auto without = good_body();
  without.erase("sender_principal_id");
  EXPECT_EQ(status_of(without), 0u);
}

TEST(HandoffSendBody, RefusesAnotherSenderAndBadFields) {
  struct Case {
    const char* name;
    const char* field;
    json value;  // null erases the field
    unsigned status;
  };
  // Any fault in a sender that is present gives 403, even a wrong type or an empty string, because
  // it does not name the caller. Faults in the other fields give 422.
  const std::vector<Case> cases = {
      {"someone else as sender", "sender_principal_id", "u_mate", 403},
      {"sender of the wrong type", "sender_principal_id", 7, 403},
      {"empty sender", "sender_principal_id", "", 403},
      {"no workspace", "workspace_id", nullptr, 422},
      {"empty workspace", "workspace_id", "", 422},
      {"source elsewhere", "source_workspace_id", "ws_other", 422},
      {"target elsewhere", "target_workspace_id", "ws_other", 422},
      {"no recipient", "recipient_principal_id", nullptr, 422},
      {"oneself as recipient", "recipient_principal_id", "u_me", 422},
      {"blank title", "title", "   ", 422},
      {"overlong title", "title", std::string(301, 't'), 422},
      {"seed body not an object", "seed_body", json::array({1}), 422},
      {"no seed body", "seed_body", nullptr, 422},
  };
  for (const auto& c : cases) {
    auto body = good_body();
    // Null marks removal in this table, so a field that is present but null cannot be expressed as
    // a case here.
    if (c.value.is_null()) body.erase(c.field);
    else body[c.field] = c.value;
    EXPECT_EQ(status_of(body), c.status) << c.name;
  }
}

TEST(HandoffSeedChecksum, IsOverCanonicalJson) {
  // The two texts hold the same data with other spacing and another key order, also in the nested
  // object. Canonical form sorts keys at each level and drops spaces but keeps array order, so
  // both give one checksum.
  const auto a = json::parse(R"({"b": [1, {"z": true, "a": null}], "a": "é\n", "n": 0.94})");
  const auto b = json::parse(R"({"n":0.94,"a":"é\n","b":[1,{"a":null,"z":true}]})");
  EXPECT_EQ(canonical_json(a), R"({"a":"é\n","b":[1,{"a":null,"z":true}],"n":0.94})");
  EXPECT_EQ(seed_checksum(a), seed_checksum(b));
  EXPECT_EQ(seed_checksum(a), sha256_hex(canonical_json(a)));
  // A change of one digit, 0.94 to 0.95, has to give another checksum.
  EXPECT_NE(seed_checksum(a), seed_checksum(json::parse(R"({"a":"é\n","b":[1,{"a":null,"z":true}],"n":0.95})")));
  // SHA-256 gives 32 bytes, which are 64 hex digits.
  EXPECT_EQ(seed_checksum(a).size(), 64u);
}

// Gives each test a new in-memory database with one workspace, its owner "me" and its member
// "mate". GoogleTest builds the fixture anew for each test, so packets and deletions do not carry
// over.
class HandoffStore : public ::testing::Test {
 protected:
  HandoffStore() : db(":memory:") {
    // The migrations create the tables, so they have to run before any store writes to the
    // database.
    migrate(db);
    Accounts accounts(db);
    // The ids are handed out by the account store, so tests refer to these members and not to
    // fixed strings.
    me = accounts.create("me@example.com", 1).sub;
    mate = accounts.create("mate@example.com", 1).sub;
    accounts.update_profile(mate, "Mate", "Person", std::nullopt);
    Workspaces ws(db);
    ws.create("ws_a", "A", 1);
    ws.add_member("ws_a", me, "owner");
    ws.add_member("ws_a", mate, "member");
  }
  // Stores a packet from "me" and returns what add gives back, which carries the packet id and
  // checksum that were not set here. The Handoffs object is temporary: packets live in db, so
  // another Handoffs over the same db finds them.
  Packet packet_to(const std::string& recipient) {
    Packet p;
    p.workspace_id = "ws_a";
    p.sender_principal_id = me;
    p.recipient_principal_id = recipient;
    p.title = "t";
    p.seed_body = {{"z", 1}, {"a", 2}};
    p.created_at = 10;
    return Handoffs(db).add(p);
  }
  Database db;
  std::string me, mate;
};

TEST_F(HandoffStore, StoresTheChecksumOfTheCanonicalBody) {
  const auto p = packet_to(mate);
  // The body was written with z before a, but the checksum is taken over the sorted form.
  EXPECT_EQ(p.seed_body_sha256, sha256_hex(R"({"a":2,"z":1})"));
  const auto back = Handoffs(db).find(p.packet_id);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->seed_body, p.seed_body);
  EXPECT_EQ(back->seed_body_sha256, p.seed_body_sha256);
  // A packet that nobody has settled shows handled_at as null in its JSON.
  EXPECT_TRUE(back->to_json()["handled_at"].is_null());
}

TEST_F(HandoffStore, APacketIsSettledOnlyOnce) {
  const auto p = packet_to(mate);
  Handoffs packets(db);
  EXPECT_TRUE(packets.settle(p.packet_id, "consumed", "kestrow-pickup-1", 20));
  // The first settlement wins. Later ones return false, whether they bring another status or the
  // same one, and the checks below show that status, run id and time 20 stay as they were first
  // set.
  EXPECT_FALSE(packets.settle(p.packet_id, "rejected", "", 30));
  EXPECT_FALSE(packets.settle(p.packet_id, "consumed", "kestrow-pickup-2", 30));
  const auto back = packets.find(p.packet_id);
  EXPECT_EQ(back->status, "consumed");
  EXPECT_EQ(back->target_run_id, "kestrow-pickup-1");
  EXPECT_EQ(back->handled_at, 20);
  // An unknown packet id also gives false and does not throw.
  EXPECT_FALSE(packets.settle("hp_none", "consumed", "", 30));
}

TEST_F(HandoffStore, InboundListsOnlyPacketsOfWorkspacesTheRecipientIsIn) {
  packet_to(mate);
  EXPECT_EQ(Handoffs(db).inbound_for(mate).size(), 1u);
  // The sender does not find the packet in their own inbound list.
  EXPECT_TRUE(Handoffs(db).inbound_for(me).empty());
  // Only the membership goes and the packet row is not touched, so the list must check membership
  // when it is read. Someone who leaves a workspace stops seeing packets that were sent to them
  // earlier.
  db.run("DELETE FROM memberships WHERE sub = ?", {mate});
  EXPECT_TRUE(Handoffs(db).inbound_for(mate).empty());
}

}  // namespace
}  // namespace halcyr
