// Workspace role rules, the invite lifecycle and the photo checks.
#include <gtest/gtest.h>

#include "store/accounts.h"
#include "store/database.h"
#include "store/migrations.h"
#include "store/workspaces.h"
#include "workspaces/image.h"
#include "workspaces/invites.h"
#include "workspaces/logos.h"
#include "workspaces/roles.h"

namespace halcyr {
namespace {

// A fixed clock value, passed in wherever a time is needed, so expiry can be checked to the
// millisecond.
constexpr TimeMs kNow = 1'800'000'000'000;
using R = Role;
using F = Refusal;
// An empty optional means no refusal; both role tables use it for permitted changes.
constexpr std::optional<Refusal> ok = std::nullopt;

struct SetRoleCase {
  const char* name;
  Role actor;
  // Empty when the person has no role in the workspace yet, so the same check covers adding and
  // changing.
  std::optional<Role> current;
  Role wanted;
  int owners;
  std::optional<Refusal> expected;
};

TEST(WorkspaceRoles, WhoMayGiveWhichRole) {
  // The row where an admin demotes an owner has two owners, so last_owner cannot be the reason and
  // owner_only must be. With one owner, demotion to admin is refused, but setting owner to owner
  // passes because the count does not drop.
  const SetRoleCase cases[] = {
      {"admin adds a member", R::admin, std::nullopt, R::member, 1, ok},
      {"admin promotes to admin", R::admin, R::viewer, R::admin, 1, ok},
      {"owner adds an owner", R::owner, std::nullopt, R::owner, 1, ok},
      {"member cannot add", R::member, std::nullopt, R::viewer, 1, F::not_admin},
      {"viewer cannot add", R::viewer, std::nullopt, R::viewer, 1, F::not_admin},
      {"admin cannot grant ownership", R::admin, R::member, R::owner, 1, F::owner_only},
      {"admin cannot demote an owner", R::admin, R::owner, R::member, 2, F::owner_only},
      {"owner demotes one of two owners", R::owner, R::owner, R::admin, 2, ok},
      {"the last owner cannot be demoted", R::owner, R::owner, R::admin, 1, F::last_owner},
      {"an owner stays owner", R::owner, R::owner, R::owner, 1, ok},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_set_role(c.actor, c.current, c.wanted, c.owners), c.expected) << c.name;
  }
}

struct RemoveCase {
  const char* name;
  Role actor;
  // Leaving skips the admin requirement: a viewer may remove themselves, while a member removing a
  // viewer gets not_admin. The last-owner rule still holds for someone leaving.
  bool self;
  Role target;
  int owners;
  std::optional<Refusal> expected;
};

TEST(WorkspaceRoles, WhoMayRemoveWhom) {
  const RemoveCase cases[] = {
      {"admin removes a member", R::admin, false, R::member, 1, ok},
      {"admin removes another admin", R::admin, false, R::admin, 1, ok},
      {"admin cannot remove an owner", R::admin, false, R::owner, 2, F::owner_only},
      {"owner removes a co-owner", R::owner, false, R::owner, 2, ok},
      {"member cannot remove", R::member, false, R::viewer, 1, F::not_admin},
      {"a viewer may leave", R::viewer, true, R::viewer, 1, ok},
      {"an owner may leave when another remains", R::owner, true, R::owner, 2, ok},
      {"the last owner cannot leave", R::owner, true, R::owner, 1, F::last_owner},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_remove(c.actor, c.self, c.target, c.owners), c.expected) << c.name;
  }
}

TEST(WorkspaceRoles, NamesRoundTripAndInvitesNeverMakeOwners) {
  for (Role r : {R::owner, R::admin, R::member, R::viewer}) EXPECT_EQ(parse_role(role_name(r)), r);
  // Parsing is exact: a capital letter or a trailing space is enough to reject a name.
  for (const char* bad : {"", "Owner", "root", "admin "}) EXPECT_FALSE(parse_role(bad)) << bad;
  EXPECT_FALSE(is_invite_role(R::owner));
  EXPECT_TRUE(is_invite_role(R::admin));
}

// Gives each test its own in-memory database with the workspace ws_a. Keep db declared before
// invites, which is built from it. Both members are constructed before the constructor body calls
// migrate, so building Invites must not depend on the tables existing.
class InviteLifecycle : public ::testing::Test {
 protected:
  InviteLifecycle() : db(":memory:") {
    migrate(db);
    Workspaces(db).create("ws_a", "A", kNow);
  }
  Database db;
  Invites invites{db};
};

TEST_F(InviteLifecycle, OnlyTheTokenHashIsStoredAndTheTokenFindsTheInvite) {
  const std::string token = new_invite_token();
  EXPECT_GE(token.size(), 43u);
  EXPECT_NE(token, new_invite_token());
  const Invite made = invites.create("ws_a", token, "x@example.com", "member", "sub-1", kNow);
  // Searching the hash column for the raw token finds nothing, which shows that the column does
  // not hold the token itself.
  EXPECT_FALSE(
      db.text_value("SELECT invite_id FROM workspace_invites WHERE token_hash = ?", {token}));
  EXPECT_EQ(*db.text_value("SELECT token_hash FROM workspace_invites", {}),
            invite_token_hash(token));
  const auto found = invites.by_token(token);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, made.id);
  // No lifetime was passed to create, so the default applies.
  EXPECT_EQ(found->expires_at, kNow + kInviteLifetimeMs);
  EXPECT_FALSE(invites.by_token(token + "x"));
  EXPECT_FALSE(invites.by_token(""));
}

TEST_F(InviteLifecycle, PendingThenExpiredOrUsedOnce) {
  // The last argument is the lifetime, so this invite expires at kNow + 1000. That instant already
  // counts as expired; kNow + 999 is the last pending millisecond.
  const Invite i = invites.create("ws_a", "t1", "", "viewer", "sub-1", kNow, 1000);
  EXPECT_EQ(invite_state(i, kNow + 999), InviteState::pending);
  EXPECT_EQ(invite_state(i, kNow + 1000), InviteState::expired);
  EXPECT_EQ(invites.pending("ws_a", kNow).size(), 1u);
  EXPECT_TRUE(invites.pending("ws_a", kNow + 1000).empty());

  EXPECT_TRUE(invites.mark_used(i.id, "sub-2", kNow + 10));
  EXPECT_FALSE(invites.mark_used(i.id, "sub-3", kNow + 11));  // a second accept spends nothing
  // Read again because i is a copy taken before mark_used and would not show the use.
  const auto used = invites.by_token("t1");
  EXPECT_EQ(invite_state(*used, kNow + 20), InviteState::used);
  EXPECT_EQ(invite_state(*used, kNow + 5000), InviteState::used);  // used outranks expired
  // At kNow the invite has not expired, so its absence must come from being used.
  EXPECT_TRUE(invites.pending("ws_a", kNow).empty());
}

TEST_F(InviteLifecycle, RevokeIsPerWorkspaceAndDeletionTakesInvitesAlong) {
  Workspaces(db).create("ws_b", "B", kNow);
  const Invite i = invites.create("ws_a", "t2", "", "member", "sub-1", kNow);
  // The right invite id under the wrong workspace revokes nothing, and the token still works
  // afterwards.
  EXPECT_FALSE(invites.revoke("ws_b", i.id));
  EXPECT_TRUE(invites.by_token("t2"));
  // A second invite stays unrevoked, so its disappearance below is due to removing the workspace.
  invites.create("ws_a", "t3", "", "member", "sub-1", kNow);
  EXPECT_TRUE(invites.revoke("ws_a", i.id));
  EXPECT_FALSE(invites.by_token("t2"));
  Workspaces(db).remove("ws_a");
  EXPECT_FALSE(invites.by_token("t3"));
}

// A minimal JPEG: SOI, an APP0 segment, then a baseline frame header.
std::string jpeg(unsigned w, unsigned h) {
  // Segment lengths include their own two bytes: 4 covers "JF", and 11 covers the precision byte 8
  // plus the eight bytes appended next. Height comes before width, high byte first, so 256 becomes
  // 1, 0.
  std::string b = {'\xFF', '\xD8', '\xFF', '\xE0', 0, 4, 'J', 'F', '\xFF', '\xC0', 0, 11, 8};
  b += {static_cast<char>(h >> 8),
        static_cast<char>(h & 0xFF),
        static_cast<char>(w >> 8),
        static_cast<char>(w & 0xFF),
        1,
        1,
        0x11,
        0};
  return b;
}

std::string png(unsigned w, unsigned h) {
  // The explicit length of 16 is needed because the literal contains zero bytes, where a plain C
  // string would end.
  std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // Width then height, four bytes each, high byte first: 300 becomes 0, 0, 1, 44.
  for (unsigned v : {w, h}) {
    for (int shift : {24, 16, 8, 0}) b += static_cast<char>((v >> shift) & 0xFF);
  }
  // Five more bytes complete the 13 (0x0d) that the header chunk announces: 4 + 4 + 5.
  return b + std::string(5, '\0');
}

TEST(WorkspacePhoto, ReadsTheSizeFromTheHeader) {
  EXPECT_EQ(jpeg_size(jpeg(256, 200))->width, 256u);
  EXPECT_EQ(jpeg_size(jpeg(256, 200))->height, 200u);
  EXPECT_EQ(png_size(png(64, 300))->height, 300u);
  // Covers truncated data, a scan marker with no frame header before it, and a well-formed frame
  // whose width is zero.
  const std::string not_images[] = {"", "GIF89a", std::string("\xFF\xD8", 2),
                                    std::string("\xFF\xD8\xFF\xDA\0\2", 6), jpeg(0, 10)};
  for (const auto& bytes : not_images) EXPECT_FALSE(jpeg_size(bytes));
  EXPECT_FALSE(png_size(jpeg(10, 10)));
}

TEST(WorkspacePhoto, AcceptsOnlySmallJpegsAndPngs) {
  struct Case {
    const char* name;
    std::string mime;
    std::string bytes;
    bool accepted;
  };
  // A side of 256 passes and 257 fails. The PNG labelled as JPEG shows that the bytes must match
  // the stated type. The oversized row has a valid 10 by 10 header, leaving its length as the
  // reason for refusal.
  const Case cases[] = {
      {"256 square jpeg", "image/jpeg", jpeg(256, 256), true},
      {"small png", "image/png", png(32, 16), true},
      {"too wide", "image/jpeg", jpeg(257, 10), false},
      {"too tall png", "image/png", png(10, 1000), false},
      {"png sent as jpeg", "image/jpeg", png(10, 10), false},
      {"svg", "image/svg+xml", "<svg onload=alert(1)>", false},
      {"empty", "image/jpeg", "", false},
      {"too many bytes", "image/jpeg", jpeg(10, 10) + std::string(kLogoMaxBytes, '\0'), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!logo_problem(c.mime, c.bytes).has_value(), c.accepted) << c.name;
  }
}

TEST(WorkspacePhoto, StoredBytesComeBackUnchanged) {
  Database db(":memory:");
  migrate(db);
  Workspaces(db).create("ws_a", "A", kNow);
  Logos logos(db);
  EXPECT_FALSE(logos.get("ws_a"));
  // The zero byte and the non-ASCII byte would expose storage that treats the photo as text and
  // cuts or converts it.
  const std::string bytes = jpeg(8, 8) + std::string("\0\x01\xFE", 3);
  logos.put("ws_a", {"image/jpeg", bytes}, kNow);
  EXPECT_EQ(logos.get("ws_a")->bytes, bytes);
  logos.remove("ws_a");
  EXPECT_FALSE(logos.get("ws_a"));
}

}  // namespace
}  // namespace halcyr
