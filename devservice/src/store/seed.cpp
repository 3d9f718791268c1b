/*
 * Fills a database with its starting content and gives accounts their first workspaces. The "seed"
 * setting records which content was chosen: seed_once() does nothing when it is present, and
 * provision_account() consults it before adding anyone to the demo workspace. The public functions
 * that write use transactions, and nested ones join the outer one, so a failure undoes the whole
 * operation.
 */
#include "seed.h"

#include "../workspaces/invites.h"
#include "handoffs.h"
#include "settings.h"
#include "workspaces.h"

namespace halcyr {

namespace {

struct DemoMember {
  const char* email;
  const char* first_name;
  const char* last_name;
  const char* role;
};

// Order matters: entry 0 sends the invites and welcome packets, and entry 3 is the one shown as
// having used an invite.
constexpr DemoMember kDemoMembers[] = {
    {"ines.marlow@example.com", "Ines", "Marlow", "owner"},
    {"tomas.reyes@example.com", "Tomas", "Reyes", "admin"},
    {"priya.nair@example.com", "Priya", "Nair", "member"},
    {"sven.holt@example.com", "Sven", "Holt", "viewer"},
};

void seed_demo(Database& db, TimeMs now) {
  Accounts accounts(db);
  Workspaces workspaces(db);
  workspaces.create(kDemoWorkspaceId, "Halcyr Demo", now);
  for (const auto& m : kDemoMembers) {
    User user = accounts.create(m.email, now);
    // The role here belongs to the workspace membership, so the profile's own role is left
    // untouched.
    accounts.update_profile(user.sub, m.first_name, m.last_name, std::nullopt);
    workspaces.add_member(kDemoWorkspaceId, user.sub, m.role);
  }
  // Two invites that no longer admit anyone, under tokens the demo documents.
  Invites invites(db);
  const std::string inviter = accounts.by_email(kDemoMembers[0].email)->sub;
  // Back-dated by two lifetimes, which puts it well past its expiry.
  invites.create(kDemoWorkspaceId, kDemoExpiredInviteToken, "late.guest@example.com", "member",
                 inviter, now - 2 * kInviteLifetimeMs);
  // Only a seventh of a lifetime old, so it is the use recorded below, not age, that closes it.
  const Invite used = invites.create(kDemoWorkspaceId, kDemoUsedInviteToken, "", "viewer", inviter,
                                     now - kInviteLifetimeMs / 7);
  invites.mark_used(used.id, accounts.by_email(kDemoMembers[3].email)->sub, now - 1000);
}

void welcome_packet(Database& db, const User& user, TimeMs now) {
  Accounts accounts(db);
  const auto sender = accounts.by_email(kDemoMembers[0].email);
  // Without the demo owner there is no sender, and the owner is not sent a welcome from
  // themselves.
  if (!sender || sender->sub == user.sub) return;
  Packet p;
  p.workspace_id = kDemoWorkspaceId;
  p.sender_principal_id = sender->sub;
  p.recipient_principal_id = user.sub;
  p.title = "Welcome to Halcyr Demo";
  p.summary = "Where the demo workspace stands and what to try first.";
  p.created_at = now;
  p.seed_body = {
      {"intent", "Get a new teammate going in the demo workspace."},
      {"summary", p.summary},
      {"asks", {"Open a chat on the home screen.", "Switch between your workspaces."}},
      {"next", "Start with the home screen and ask the assistant what the demo tracks are."},
      {"fragments",
       {{{"name", "Workspace overview"},
         {"source", "handoff"},
         {"color", "#71BEFD"},
         {"relevance", 0.9},
         {"detail", "Halcyr Demo is shared by four teammates; your own workspace is private."}}}},
      {"attachments", nlohmann::json::array()},
  };
  Handoffs(db).add(std::move(p));
}

}  // namespace

std::optional<Seed> parse_seed(std::string_view name) {
  if (name == "demo") return Seed::demo;
  if (name == "empty") return Seed::empty;
  return std::nullopt;
}

std::string seed_name(Seed seed) { return seed == Seed::demo ? "demo" : "empty"; }

void seed_once(Database& db, Seed seed, TimeMs now) {
  db.transaction([&] {
    // The first choice sticks: a database seeded as empty stays empty even if demo is asked for
    // later.
    if (read_setting(db, "seed")) return;
    if (seed == Seed::demo) seed_demo(db, now);
    write_setting(db, "seed", seed_name(seed));
  });
}

void wipe_and_seed(Database& db, Seed seed, TimeMs now) {
  // Rows go before the rows they refer to. Chats, invites, logos and paired machines are not
  // listed because deleting the workspaces cascades to them.
  db.transaction([&] {
    db.run("DELETE FROM handoff_packets");
    db.run("DELETE FROM memberships");
    db.run("DELETE FROM workspaces");
    db.run("DELETE FROM signin_codes");
    db.run("DELETE FROM revoked_tokens");
    db.run("DELETE FROM users");
    // Without this, seed_once() would find the old marker and return, leaving the database bare.
    db.run("DELETE FROM settings WHERE key = 'seed'");
    seed_once(db, seed, now);
  });
}

void provision_account(Database& db, const User& user, TimeMs now) {
  db.transaction([&] {
    Workspaces workspaces(db);
    // Repeated calls add no second personal workspace while the user still owns one.
    if (!workspaces.owns_any(user.sub)) {
      const std::string id = new_workspace_id();
      workspaces.create(id, "Personal workspace", now);
      workspaces.add_member(id, user.sub, "owner");
    }
    // The workspace may have been deleted since seeding, and a membership must refer to an
    // existing one.
    if (read_setting(db, "seed") == "demo" && workspaces.exists(kDemoWorkspaceId)) {
      workspaces.add_member(kDemoWorkspaceId, user.sub, "member");
      welcome_packet(db, user, now);
    }
  });
}

}  // namespace halcyr
