// Data kept in a --data file across restarts.
#include <gtest/gtest.h>

#include <fstream>

#include "harness.h"

namespace halcyr::testing {
namespace {

TEST(Persistence, AccountsProfilesAndTokensSurviveARestart) {
  const auto dir = scratch_dir("data");
  const std::string file = (dir / "nested" / "devservice.sqlite3").string();
  SignedIn user;
  std::string workspaces;
  {
    Devservice service{{"--data", file}};
    user = sign_in(service.port(), "keep@example.com");
    ASSERT_EQ(
        send_json(service.port(), "PATCH", "/auth/me", {{"firstName", "Kept"}}, bearer(user.token))
            .status,
        200u);
    workspaces = send(service.port(), "GET", "/v1/workspaces", bearer(user.token))
                     .json()["workspaces"]
                     .dump();
    // Bad input along the way changes nothing stored.
    send(service.port(), "PATCH", "/auth/me",
         bearer(user.token, {{"Content-Type", "application/json"}}), "{\"firstName\": ");
    send_json(service.port(), "PATCH", "/auth/me", {{"firstName", std::string(500, 'x')}},
              bearer(user.token));
    EXPECT_EQ(service.stop(), 0);
  }
  {
    Devservice service{{"--data", file}};
    const auto me = send(service.port(), "GET", "/auth/me", bearer(user.token));
    ASSERT_EQ(me.status, 200u) << me.body;  // the signing key was kept too
    EXPECT_EQ(me.json()["firstName"], "Kept");
    EXPECT_EQ(send(service.port(), "GET", "/v1/workspaces", bearer(user.token))
                  .json()["workspaces"]
                  .dump(),
              workspaces);
    EXPECT_FALSE(sign_in(service.port(), "keep@example.com").new_user);
    // The demo seed is not added a second time.
    const auto members =
        send(service.port(), "GET", "/v1/workspaces", bearer(user.token)).json()["workspaces"];
    EXPECT_EQ(members.size(), 2u);
  }
  std::filesystem::remove_all(dir);
}

TEST(Persistence, LogoutSurvivesARestart) {
  const auto dir = scratch_dir("data");
  const std::string file = (dir / "devservice.sqlite3").string();
  SignedIn user;
  {
    Devservice service{{"--data", file}};
    user = sign_in(service.port(), "out@example.com");
    EXPECT_EQ(send(service.port(), "POST", "/auth/logout", bearer(user.token)).status, 204u);
  }
  Devservice service{{"--data", file}};
  EXPECT_TRUE(is_problem(send(service.port(), "GET", "/auth/me", bearer(user.token)), 401));
  std::filesystem::remove_all(dir);
}

TEST(Persistence, MemoryTokensDoNotOutliveTheProcess) {
  SignedIn user;
  {
    Devservice service{{"--memory"}};
    user = sign_in(service.port(), "brief@example.com");
  }
  Devservice service{{"--memory"}};
  EXPECT_TRUE(is_problem(send(service.port(), "GET", "/auth/me", bearer(user.token)), 401));
}

TEST(Persistence, AConfiguredTokenKeyIsUsed) {
  const auto dir = scratch_dir("data");
  SignedIn user;
  {
    Devservice service{
        {"--data", (dir / "a.sqlite3").string(), "--token-key", "shared-key-0123456789"}};
    user = sign_in(service.port(), "k@example.com");
  }
  // Another database: the account is unknown there, but the signature checks out,
  // so the refusal is about the account rather than the signature.
  Devservice service{
      {"--data", (dir / "b.sqlite3").string(), "--token-key", "shared-key-0123456789"}};
  const auto a = send(service.port(), "GET", "/auth/me", bearer(user.token));
  ASSERT_TRUE(is_problem(a, 401));
  EXPECT_NE(a.json()["detail"].get<std::string>().find("no longer exists"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(Persistence, UnusableDataPathIsAClearError) {
  const auto dir = scratch_dir("data");
  std::ofstream(dir / "file") << "x";
  EXPECT_THROW(Devservice({"--data", (dir / "file" / "sub" / "db.sqlite3").string()}),
               std::runtime_error);
  std::filesystem::remove_all(dir);
}

namespace fs = std::filesystem;

fs::perms mode_of(const fs::path& path) {
  return fs::status(path).permissions() & fs::perms::mask;
}

TEST(Persistence, TheDataIsReadableByItsOwnerOnly) {
  const auto dir = scratch_dir("data");
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  const auto db = dir / "new" / "deeper" / "dev.sqlite3";
  {
    Devservice service{{"--data", db.string()}};
    sign_in(service.port(), "owner@example.com");  // the store is written, in WAL mode
    EXPECT_EQ(mode_of(dir / "new"), fs::perms::owner_all);
    EXPECT_EQ(mode_of(dir / "new" / "deeper"), fs::perms::owner_all);
    const auto owner_rw = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(mode_of(db), owner_rw);
    ASSERT_TRUE(fs::exists(db.string() + "-wal"));
    EXPECT_EQ(mode_of(db.string() + "-wal"), owner_rw);
    EXPECT_EQ(mode_of(db.string() + "-shm"), owner_rw);
  }
  // An existing folder above is not touched.
  EXPECT_NE(mode_of(dir) & fs::perms::others_read, fs::perms::none);

  // A database from before, readable by anyone, is tightened at the next start.
  fs::permissions(db, fs::perms::all);
  {
    Devservice service{{"--data", db.string()}};
    EXPECT_EQ(mode_of(db), fs::perms::owner_read | fs::perms::owner_write);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace halcyr::testing
