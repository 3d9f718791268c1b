// Machines: pairing codes, the install command, the simulated host agent and
// the machine store (pending → active → revoked, codes spent once).
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "machines/install_hint.h"
#include "machines/pair_command.h"
#include "machines/pairing_code.h"
#include "machines/simulated_agent.h"
#include "machines/store.h"
#include "store/migrations.h"
#include "store/workspaces.h"

namespace halcyr {
namespace {

// The store takes the time as an argument, so the tests can stand exactly on an expiry or one
// millisecond before it without sleeping.
constexpr TimeMs kNow = 1'800'000'000'000;

TEST(PairingCode, TypedCodesReadBackToOneCanonicalForm) {
  struct Case {
    std::string typed;
    std::optional<std::string> canonical;
  };
  // Blanks, hyphens and letter case are forgiven, but after that exactly twelve characters of the
  // alphabet must remain. Anything else gives no value rather than a shortened or repaired code.
  const std::vector<Case> cases = {
      {"7KQ4-M2XD-9HTW", "7KQ4M2XD9HTW"},
      {" 7kq4 m2xd 9htw ", "7KQ4M2XD9HTW"},
      {"7KQ4M2XD9HTW", "7KQ4M2XD9HTW"},
      {"7KQ4-M2XD-9HT", std::nullopt},     // too short
      {"7KQ4-M2XD-9HTWX", std::nullopt},   // too long
      {"7KQ4-M2XD-9HTI", std::nullopt},    // I is not in the alphabet
      {"7KQ4-M2XD-9HT'", std::nullopt},    // punctuation
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_pairing_code(c.typed), c.canonical) << c.typed;
}

TEST(PairingCode, FreshCodesAreWellFormedDistinctAndHashedApart) {
  std::set<std::string> codes;
  for (int i = 0; i < 200; ++i) {
    const std::string code = new_pairing_code();
    // Twelve code characters plus the two hyphens between the groups of four make 14.
    ASSERT_EQ(code.size(), 14u) << code;
    ASSERT_TRUE(normalize_pairing_code(code)) << code;
    codes.insert(code);
  }
  EXPECT_EQ(codes.size(), 200u);
  const auto a = pairing_code_hash("7KQ4M2XD9HTW");
  EXPECT_EQ(a, pairing_code_hash("7KQ4M2XD9HTW"));
  EXPECT_NE(a, pairing_code_hash("7KQ4M2XD9HTX"));
  // The hash must not carry a readable piece of the code, here its first group.
  EXPECT_EQ(a.find("7KQ4"), std::string::npos);
}

TEST(InstallHint, TheDataPathIsOneShellWord) {
  EXPECT_EQ(install_hint("AAAA-BBBB-CCCC", std::string("/tmp/x.sqlite3")),
            "halcyr-devservice pair AAAA-BBBB-CCCC --data '/tmp/x.sqlite3'");
  // Nothing is special inside single quotes, so $(...) stays plain text. A single quote cannot
  // appear there at all: the word is closed, an escaped quote is added, and the word is opened
  // again, which gives '\'' in the middle.
  EXPECT_EQ(shell_quote("/tmp/it's $(rm -rf ~)"), "'/tmp/it'\\''s $(rm -rf ~)'");
  // Without a data path there is no command to offer, and the hint is empty instead of a command
  // that lacks its --data part.
  EXPECT_EQ(install_hint("AAAA-BBBB-CCCC", std::nullopt), "");
}

TEST(SimulatedAgent, HostNamesFollowTheMachineName) {
  // An apostrophe vanishes without leaving a hyphen, a run of blanks becomes one hyphen, and
  // blanks at the ends are dropped. When no usable character is left, the name falls back to
  // "machine", so a host name is never empty in these cases.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Ada's MacBook Pro", "adas-macbook-pro"},
      {"  build  box 2 ", "build-box-2"},
      {"★★★", "machine"},
      {"", "machine"},
  };
  for (const auto& [name, host] : cases) EXPECT_EQ(host_name_of(name), host) << name;
}

// Gives each test its own in-memory database with two workspaces, so that scoping can be tried
// from the wrong side. The order of the fields matters: agents is built from db and must be
// declared after it. Both are built before the constructor body runs migrate, so building
// HostAgents must not need the tables.
class MachineStore : public ::testing::Test {
 protected:
  MachineStore() : db(":memory:") {
    migrate(db);
    Workspaces(db).create("ws_a", "A", kNow);
    Workspaces(db).create("ws_b", "B", kNow);
  }
  // Handed to redeem as a callback that turns a machine name into what its host would declare. The
  // hostname "adas-mac.local" checked below comes from the name given at open_pairing, not from
  // anything typed with the code.
  static Declaration declare(const std::string& name) { return simulated_declaration(name); }

  Database db;
  HostAgents agents{db};
};

TEST_F(MachineStore, ACodeIsStoredOnlyAsItsHashAndRedeemsOnce) {
  auto [pending, code] = agents.open_pairing("ws_a", "Ada's Mac", "user-1", kNow);
  EXPECT_EQ(pending.state, "pending");
  EXPECT_EQ(*pending.pairing_expires_at, kNow + kPairingCodeLifetimeMs);
  // Nothing in the table holds the code in any spelling.
  const auto canonical = *normalize_pairing_code(code);
  // Both the hyphenated and the canonical spelling are looked up in the hash column. No row means
  // no value, which is what the check expects.
  EXPECT_FALSE(db.text_value("SELECT host_agent_id FROM host_agents WHERE code_hash = ? OR code_hash = ?",
                             {code, canonical}));
  EXPECT_EQ(agents.list("ws_a").size(), 1u);
  EXPECT_TRUE(agents.list("ws_b").empty());

  // Typed in lower case with blanks, as a person might.
  std::string typed = canonical.substr(0, 6) + " " + canonical.substr(6);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold.
  for (auto& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto redeemed = agents.redeem(typed, declare, kNow + 1000);
  ASSERT_TRUE(redeemed.agent);
  EXPECT_EQ(redeemed.agent->state, "active");
  EXPECT_EQ(redeemed.agent->presence, "online");
  // Redeeming counts as the first sign of life, so the machine is online and seen at the moment of
  // redemption, not at the moment the pairing was opened.
  EXPECT_EQ(*redeemed.agent->last_seen_at, kNow + 1000);
  const auto& caps = *redeemed.agent->capabilities;
  EXPECT_EQ(caps["host_facts"]["hostname"], "adas-mac.local");
  EXPECT_EQ(caps["observed_at"], format_iso8601(kNow + 1000));
  EXPECT_FALSE(caps["roots"].empty());

  const auto again = agents.redeem(code, declare, kNow + 2000);
  EXPECT_FALSE(again.agent);
  // A spent code is reported just like one that never existed.
  EXPECT_EQ(again.error, RedeemError::unknown_code);
}

TEST_F(MachineStore, AnExpiredCodeIsRefusedAndTheMachineStaysPending) {
  auto [pending, code] = agents.open_pairing("ws_a", "Late", "user-1", kNow);
  // The lifetime excludes its end: at kNow + kPairingCodeLifetimeMs the code is already expired,
  // and the last usable moment is one millisecond before.
  const auto at_expiry = agents.redeem(code, declare, kNow + kPairingCodeLifetimeMs);
  EXPECT_EQ(at_expiry.error, RedeemError::expired);
  EXPECT_EQ(agents.find(pending.host_agent_id)->state, "pending");
  // One millisecond earlier it still worked.
  auto [other, fresh] = agents.open_pairing("ws_a", "Early", "user-1", kNow);
  EXPECT_TRUE(agents.redeem(fresh, declare, kNow + kPairingCodeLifetimeMs - 1).agent);
}

TEST_F(MachineStore, RevocationKillsAnUnusedCodeAndStaysScopedToItsWorkspace) {
  auto [pending, code] = agents.open_pairing("ws_a", "Spare", "user-1", kNow);
  // Knowing the id is not enough. From another workspace the call reports failure and the machine
  // stays as it was.
  EXPECT_FALSE(agents.revoke("ws_b", pending.host_agent_id, "", kNow));
  EXPECT_EQ(agents.find(pending.host_agent_id)->state, "pending");

  EXPECT_TRUE(agents.revoke("ws_a", pending.host_agent_id, "lost it", kNow + 5));
  EXPECT_EQ(agents.redeem(code, declare, kNow + 10).error, RedeemError::unknown_code);
  // A second revocation keeps the first record.
  EXPECT_TRUE(agents.revoke("ws_a", pending.host_agent_id, "again", kNow + 50));
  const auto revoked = *agents.find(pending.host_agent_id);
  EXPECT_EQ(revoked.state, "revoked");
  // The time stays at kNow + 5 and the reason at "lost it", although the second call succeeded
  // with kNow + 50 and "again".
  EXPECT_EQ(*revoked.revoked_at, kNow + 5);
  EXPECT_EQ(*revoked.revoked_reason, "lost it");
  const auto json = host_agent_json(revoked);
  EXPECT_EQ(json["revoked_reason"], "lost it");
  // This machine was revoked before any redemption succeeded, so it never declared anything, and
  // the key is left out.
  EXPECT_FALSE(json.contains("capabilities"));
}

TEST_F(MachineStore, OnlyActiveMachinesChangePresence) {
  auto [pending, code] = agents.open_pairing("ws_a", "Desk", "user-1", kNow);
  EXPECT_FALSE(agents.set_presence(pending.host_agent_id, "online", kNow));
  ASSERT_TRUE(agents.redeem(code, declare, kNow).agent);
  // Going offline also moves last_seen_at to the time of the change.
  const auto offline = agents.set_presence(pending.host_agent_id, "offline", kNow + 60'000);
  ASSERT_TRUE(offline);
  EXPECT_EQ(offline->presence, "offline");
  EXPECT_EQ(*offline->last_seen_at, kNow + 60'000);
  ASSERT_TRUE(agents.revoke("ws_a", pending.host_agent_id, "", kNow));
  EXPECT_FALSE(agents.set_presence(pending.host_agent_id, "online", kNow));
}

TEST(PairCommand, RefusesWhatItCannotUseWithoutCreatingAFile) {
  // An environment with nothing set, so that no data path can slip in from the machine that runs
  // the tests.
  const auto env = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
  const auto missing = (std::filesystem::temp_directory_path() / "halcyr-pair-missing.sqlite3").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  // Status 1 is for a text that is not a pairing code, status 2 for the other refusals here. The
  // third case has both a bad code and a missing file and must complain about the code, so the
  // code is checked before the file.
  const std::vector<Case> cases = {
      {{}, 2, "give the pairing code"},
      {{"7KQ4-M2XD-9HTW", "--data"}, 2, "--data needs"},
      {{"not-a-code", "--data", missing}, 1, "not a pairing code"},
      {{"7KQ4-M2XD-9HTW", "--data", missing}, 2, "no devservice data file"},
      {{"7KQ4-M2XD-9HTW"}, 2, "no data file"},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(run_pair_command(c.args, env, out, err), c.status) << err.str();
    EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
  }
  // SQLite normally creates a missing database when it opens one, so a mistyped path could leave
  // an empty file behind. The command has to notice the missing file first.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace halcyr
