#pragma once
// Workspace invites. A token is shown once, when the invite is made; only its
// SHA-256 is stored, so a copy of the database cannot be turned into links.
#include <optional>
#include <string>
#include <vector>

#include "../clock.h"
#include "../store/database.h"

namespace halcyr {

inline constexpr TimeMs kInviteLifetimeMs = 7LL * 24 * 60 * 60 * 1000;

struct Invite {
  std::string id;
  std::string workspace_id;
  std::string email;  // empty for a share link
  std::string role;
  std::string invited_by;  // the inviter's subject id
  TimeMs created_at = 0;
  TimeMs expires_at = 0;
  std::optional<TimeMs> used_at;
};

// Where an invite stands: used beats expired.
enum class InviteState { pending, expired, used };
InviteState invite_state(const Invite& invite, TimeMs now);

// A fresh opaque token (256 random bits, base64url) and what is stored of it.
std::string new_invite_token();
std::string invite_token_hash(const std::string& token);

class Invites {
 public:
  explicit Invites(Database& db) : db_(db) {}

  // Stores an invite under the token's hash; returns it with its new id.
  Invite create(const std::string& workspace_id, const std::string& token, const std::string& email,
                const std::string& role, const std::string& invited_by, TimeMs now,
                TimeMs lifetime_ms = kInviteLifetimeMs);
  std::optional<Invite> by_token(const std::string& token);
  // Unused and unexpired invites of the workspace, newest first.
  std::vector<Invite> pending(const std::string& workspace_id, TimeMs now);
  // False when the workspace has no such invite.
  bool revoke(const std::string& workspace_id, const std::string& invite_id);
  // Marks the invite used by `sub`; false when it was already used.
  bool mark_used(const std::string& invite_id, const std::string& sub, TimeMs now);

 private:
  Database& db_;
};

}  // namespace halcyr
