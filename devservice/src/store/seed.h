#pragma once
// What a fresh database holds, and what every new account is given.
#include <optional>
#include <string>
#include <string_view>

#include "../clock.h"
#include "accounts.h"
#include "database.h"

namespace halcyr {

enum class Seed { demo, empty };

std::optional<Seed> parse_seed(std::string_view name);
std::string seed_name(Seed seed);

inline constexpr const char* kDemoWorkspaceId = "ws_demo";
// Demo invites to "Halcyr Demo" that can no longer be accepted.
inline constexpr const char* kDemoExpiredInviteToken = "demo-expired-invite";
inline constexpr const char* kDemoUsedInviteToken = "demo-used-invite";

// Seeds a database that was never seeded; an existing one is left alone.
void seed_once(Database& db, Seed seed, TimeMs now);
// Drops every account, workspace, code, revocation and packet, then seeds afresh.
void wipe_and_seed(Database& db, Seed seed, TimeMs now);
// Run at an account's first verified sign-in: its own workspace (as owner) when it
// owns none, and with the demo seed, membership of the demo workspace and a welcome packet.
void provision_account(Database& db, const User& user, TimeMs now);

}  // namespace halcyr
