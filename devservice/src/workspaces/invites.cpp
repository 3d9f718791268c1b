/*
 * Stores workspace invites and tells where each one stands. The plain token never reaches the
 * table: create and by_token both hash it, so a lookup works by comparing hashes. An invite is
 * spent by mark_used, whose conditional update lets it succeed once.
 */
#include "invites.h"

#include "../crypto.h"

namespace halcyr {

namespace {

// from_row reads these by position, so a change of order here needs the same change there.
constexpr const char* kColumns =
    "invite_id, workspace_id, email, role, invited_by, created_at, expires_at, used_at";

Invite from_row(const Row& r) {
  Invite i{r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.integer(5), r.integer(6), {}};
  if (!r.is_null(7)) i.used_at = r.integer(7);
  return i;
}

}  // namespace

InviteState invite_state(const Invite& invite, TimeMs now) {
  if (invite.used_at) return InviteState::used;
  // The expiry moment itself counts as expired: made at 1000 with a lifetime of 500, an invite is
  // pending at 1499 and expired at 1500. The query in pending() draws the same line.
  if (now >= invite.expires_at) return InviteState::expired;
  return InviteState::pending;
}

std::string new_invite_token() { return base64url_encode(random_bytes(32)); }

std::string invite_token_hash(const std::string& token) { return sha256_hex(token); }

Invite Invites::create(const std::string& workspace_id, const std::string& token,
                       const std::string& email, const std::string& role,
                       const std::string& invited_by, TimeMs now, TimeMs lifetime_ms) {
  Invite i{"inv_" + to_hex(random_bytes(8)),
           workspace_id,
           email,
           role,
           invited_by,
           now,
           now + lifetime_ms,
           {}};
  db_.run(
      "INSERT INTO workspace_invites (invite_id, workspace_id, token_hash, email, role,"
      " invited_by, created_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {i.id, workspace_id, invite_token_hash(token), email, role, invited_by, now, i.expires_at});
  return i;
}

// Used and expired invites are returned too; callers judge them with invite_state.
std::optional<Invite> Invites::by_token(const std::string& token) {
  std::optional<Invite> out;
  db_.query(std::string("SELECT ") + kColumns + " FROM workspace_invites WHERE token_hash = ?",
            {invite_token_hash(token)}, [&](const Row& r) { out = from_row(r); });
  return out;
}

std::vector<Invite> Invites::pending(const std::string& workspace_id, TimeMs now) {
  std::vector<Invite> out;
  db_.query(std::string("SELECT ") + kColumns +
                " FROM workspace_invites WHERE workspace_id = ? AND used_at IS NULL"
                " AND expires_at > ? ORDER BY created_at DESC, rowid DESC",
            {workspace_id, now}, [&](const Row& r) { out.push_back(from_row(r)); });
  return out;
}

bool Invites::revoke(const std::string& workspace_id, const std::string& invite_id) {
  // The workspace id in the condition keeps one workspace from deleting another's invite.
  db_.run("DELETE FROM workspace_invites WHERE workspace_id = ? AND invite_id = ?",
          {workspace_id, invite_id});
  return db_.changes() > 0;
}

bool Invites::mark_used(const std::string& invite_id, const std::string& sub, TimeMs now) {
  // The used_at test sits inside the update, so a second call changes no row and returns false,
  // keeping the first user's record.
  db_.run(
      "UPDATE workspace_invites SET used_at = ?, used_by = ? WHERE invite_id = ? AND used_at IS "
      "NULL",
      {now, sub, invite_id});
  return db_.changes() > 0;
}

}  // namespace halcyr
