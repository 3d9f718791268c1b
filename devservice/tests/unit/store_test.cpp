/*
 * Runs the store against an in-memory SQLite database: migrations, accounts, sign-in codes, token
 * revocations, seeding, provisioning and wiping. Accounts, Workspaces and Handoffs all work on the
 * one Database they are given, so what seed_once or provision_account writes is read back through
 * them. The order matters for a new account: the seed comes first, then create, then
 * provision_account, whose result depends on the seed. Times are arguments, so tests move the
 * clock by adding to kNow.
 */
#include <gtest/gtest.h>

#include "store/accounts.h"
#include "store/database.h"
#include "store/handoffs.h"
#include "store/migrations.h"
#include "store/seed.h"
#include "store/settings.h"
#include "store/workspaces.h"

namespace halcyr {
namespace {

constexpr TimeMs kNow = 1'800'000'000'000;

// GoogleTest builds a new fixture for each test, so each one starts with its own empty, fully
// migrated database.
class Store : public ::testing::Test {
 protected:
  Store() : db(":memory:") { migrate(db); }
  Database db;
};

TEST_F(Store, MigrationsRunOnceAndRefuseANewerDatabase) {
  EXPECT_EQ(migrate(db), migrations().back().version);  // a second run changes nothing
  // Stands for a database written by a later release: one version beyond the built-in list.
  // Running the built-in list against it must throw rather than carry on with a schema it does not
  // know.
  std::vector<Migration> newer = migrations();
  newer.push_back({newer.back().version + 1, {"CREATE TABLE extra (x INTEGER)"}});
  EXPECT_EQ(migrate(db, newer), newer.back().version);
  EXPECT_THROW(migrate(db), DatabaseError);
}

TEST_F(Store, AFailingMigrationLeavesNothingBehind) {
  std::vector<Migration> broken = migrations();
  // The first statement is valid and the second is not, so the table "half" exists for a moment
  // and must vanish when the migration is rolled back. The version must not move either, which the
  // last migrate call shows.
  broken.push_back({broken.back().version + 1, {"CREATE TABLE half (x INTEGER)", "NOT SQL"}});
  EXPECT_THROW(migrate(db, broken), DatabaseError);
  EXPECT_FALSE(
      db.text_value("SELECT name FROM sqlite_master WHERE name = ?", {std::string("half")}));
  EXPECT_EQ(migrate(db), migrations().back().version);
}

TEST_F(Store, InputIsStoredAsDataNeverAsSql) {
  Accounts accounts(db);
  // The quote and bracket would end a string literal and start a new statement if the address were
  // pasted into the SQL text.
  const std::string hostile = "x'); DROP TABLE users; --@b.c";
  const User u = accounts.create(hostile, kNow);
  EXPECT_EQ(accounts.by_email(hostile)->sub, u.sub);
  accounts.update_profile(u.sub, std::string("Robert'); DROP TABLE users;--"), std::nullopt,
                          std::nullopt);
  EXPECT_EQ(accounts.by_sub(u.sub)->first_name, "Robert'); DROP TABLE users;--");
}

TEST_F(Store, ProfileUpdateChangesOnlyWhatIsGiven) {
  Accounts accounts(db);
  const User u = accounts.create("a@b.c", kNow);
  accounts.update_profile(u.sub, std::string("Ada"), std::string("Lovelace"), std::string("eng"));
  // nullopt leaves a field alone, while an empty string is a real value that clears it.
  accounts.update_profile(u.sub, std::nullopt, std::string(""), std::nullopt);
  const User after = *accounts.by_sub(u.sub);
  EXPECT_EQ(after.first_name, "Ada");
  EXPECT_EQ(after.last_name, "");
  EXPECT_EQ(after.role, "eng");
}

TEST_F(Store, NewCodeReplacesTheOldAndKeepsWrongTriesWhileOneIsPending) {
  Accounts accounts(db);
  constexpr TimeMs kLife = 600000;
  // The expiry comes before the current time in the arguments. The current time decides whether an
  // earlier code still counts as pending.
  accounts.put_code("a@b.c", "h1", kNow + kLife, kNow);
  accounts.count_wrong_try("a@b.c");
  accounts.count_wrong_try("a@b.c");
  EXPECT_EQ(accounts.code_for("a@b.c")->failed_attempts, 2);
  // Asking again while the first code is pending does not wipe the wrong tries.
  accounts.put_code("a@b.c", "h2", kNow + 5 + kLife, kNow + 5);
  auto code = accounts.code_for("a@b.c");
  EXPECT_EQ(code->code_hash, "h2");
  EXPECT_EQ(code->failed_attempts, 2);
  EXPECT_EQ(code->expires_at, kNow + 5 + kLife);
  // Once the pending code has run out, a new one starts afresh.
  const TimeMs later = kNow + 5 + kLife;
  // This is the very millisecond at which "h2" expires, so a code no longer counts as pending once
  // the time equals its expiry.
  accounts.put_code("a@b.c", "h3", later + kLife, later);
  code = accounts.code_for("a@b.c");
  EXPECT_EQ(code->code_hash, "h3");
  EXPECT_EQ(code->failed_attempts, 0);
  accounts.drop_code("a@b.c");
  EXPECT_FALSE(accounts.code_for("a@b.c"));
}

TEST_F(Store, RevocationsAreKeptUntilTheTokenWouldExpire) {
  Accounts accounts(db);
  // Revoked at kNow - 10 while it still had 9 ms to live, so it is recorded at first. The next
  // call runs at kNow, past that expiry, and clears it out.
  accounts.revoke_token("old", kNow - 1, kNow - 10);
  accounts.revoke_token("new", kNow + 1000, kNow);  // prunes "old", which has expired
  EXPECT_TRUE(accounts.is_revoked("new"));
  EXPECT_FALSE(accounts.is_revoked("old"));
}

TEST_F(Store, DemoSeedHappensOnce) {
  seed_once(db, Seed::demo, kNow);
  seed_once(db, Seed::demo, kNow);
  // Asking for another seed later does not take the demo data away; replacing it is the job of
  // wipe_and_seed.
  seed_once(db, Seed::empty, kNow);
  Workspaces ws(db);
  EXPECT_TRUE(ws.exists(kDemoWorkspaceId));
  const auto ines = Accounts(db).by_email("ines.marlow@example.com");
  // ASSERT ends the test here, before a missing account would be dereferenced.
  ASSERT_TRUE(ines);
  ASSERT_EQ(ws.memberships_of(ines->sub).size(), 1u);
  EXPECT_EQ(ws.memberships_of(ines->sub)[0].role, "owner");
}

TEST_F(Store, NewAccountGetsItsWorkspaceFirstThenTheDemoOne) {
  seed_once(db, Seed::demo, kNow);
  Accounts accounts(db);
  const User u = accounts.create("new@b.c", kNow);
  // Relies on the demo seed above: the second membership and the inbound handoff both come from
  // it.
  provision_account(db, u, kNow);
  provision_account(db, u, kNow);  // a second run adds nothing
  const auto memberships = Workspaces(db).memberships_of(u.sub);
  ASSERT_EQ(memberships.size(), 2u);
  EXPECT_EQ(memberships[0].role, "owner");
  EXPECT_EQ(memberships[0].name, "Personal workspace");
  EXPECT_EQ(memberships[1].workspace_id, kDemoWorkspaceId);
  EXPECT_EQ(memberships[1].role, "member");
  const auto inbound = Handoffs(db).inbound_for(u.sub);
  ASSERT_GE(inbound.size(), 1u);
  EXPECT_EQ(inbound[0].status, "pending");
  // A SHA-256 digest is 32 bytes, so 64 characters in hex.
  EXPECT_EQ(inbound[0].seed_body_sha256.size(), 64u);
}

TEST_F(Store, EmptySeedGivesOnlyThePersonalWorkspace) {
  seed_once(db, Seed::empty, kNow);
  const User u = Accounts(db).create("new@b.c", kNow);
  provision_account(db, u, kNow);
  const auto memberships = Workspaces(db).memberships_of(u.sub);
  ASSERT_EQ(memberships.size(), 1u);
  EXPECT_EQ(memberships[0].role, "owner");
  EXPECT_TRUE(Handoffs(db).inbound_for(u.sub).empty());
}

TEST_F(Store, WipeDropsAccountsButKeepsTheTokenKey) {
  seed_once(db, Seed::demo, kNow);
  write_setting(db, "token_key", "k");
  const User u = Accounts(db).create("new@b.c", kNow);
  provision_account(db, u, kNow);
  wipe_and_seed(db, Seed::empty, kNow);
  EXPECT_FALSE(Accounts(db).by_sub(u.sub));
  EXPECT_FALSE(Workspaces(db).exists(kDemoWorkspaceId));
  // Settings are not cleared as a whole: the key stays, while the seed setting is rewritten to
  // name the new seed.
  EXPECT_EQ(read_setting(db, "token_key"), "k");
  EXPECT_EQ(read_setting(db, "seed"), "empty");
}

}  // namespace
}  // namespace halcyr
