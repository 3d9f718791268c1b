/*
 * Reads and writes users, their pending sign-in codes and revoked token ids through the shared
 * Database. Codes are keyed by e-mail address, not by user, so one can be stored before an account
 * exists. Judging a code happens elsewhere: the caller fetches it, checks it, then counts a wrong
 * try or drops the code.
 */
#include "accounts.h"

#include "../crypto.h"

namespace halcyr {

namespace {
// The column order is a contract with one(), which reads by position.
constexpr const char* kUserColumns =
    "SELECT sub, email, first_name, last_name, role, email_verified, created_at FROM users ";
}

std::optional<User> Accounts::one(std::string_view sql, const std::string& key) {
  std::optional<User> out;
  db_.query(sql, {key}, [&](const Row& r) {
    out = User{r.text(0), r.text(1),         r.text(2),   r.text(3),
               r.text(4), r.integer(5) != 0, r.integer(6)};
  });
  return out;
}

std::optional<User> Accounts::by_email(const std::string& email) {
  static const std::string sql = std::string(kUserColumns) + "WHERE email = ?";
  return one(sql, email);
}

std::optional<User> Accounts::by_sub(const std::string& sub) {
  static const std::string sql = std::string(kUserColumns) + "WHERE sub = ?";
  return one(sql, sub);
}

User Accounts::create(const std::string& email, TimeMs now) {
  User user;
  user.sub = random_uuid();
  user.email = email;
  user.created_at = now;
  // The columns left out take their schema defaults, which match the defaults of User, so the
  // returned object equals the stored row.
  db_.run("INSERT INTO users (sub, email, created_at) VALUES (?, ?, ?)", {user.sub, email, now});
  return user;
}

void Accounts::mark_verified(const std::string& sub) {
  db_.run("UPDATE users SET email_verified = 1 WHERE sub = ?", {sub});
}

void Accounts::update_profile(const std::string& sub, const std::optional<std::string>& first_name,
                              const std::optional<std::string>& last_name,
                              const std::optional<std::string>& role) {
  // An absent value becomes NULL, which COALESCE turns into "keep the old one"; an empty string is
  // a value and overwrites.
  auto value = [](const std::optional<std::string>& v) -> SqlValue {
    if (v) return *v;
    return nullptr;
  };
  db_.run(
      "UPDATE users SET first_name = COALESCE(?, first_name), last_name = COALESCE(?, last_name),"
      " role = COALESCE(?, role) WHERE sub = ?",
      {value(first_name), value(last_name), value(role), sub});
}

void Accounts::put_code(const std::string& email, const std::string& code_hash, TimeMs expires_at,
                        TimeMs now) {
  // The CASE sees the old row's expiry, even though the same update replaces it. With 3 wrong
  // tries and an old expiry of 1000, asking at 900 keeps the 3, while asking at 1000 starts again
  // from 0.
  db_.run(
      "INSERT INTO signin_codes (email, code_hash, expires_at, failed_attempts) VALUES (?, ?, ?, 0)"
      " ON CONFLICT(email) DO UPDATE SET code_hash = excluded.code_hash,"
      " failed_attempts = CASE WHEN signin_codes.expires_at > ? THEN signin_codes.failed_attempts"
      " ELSE 0 END, expires_at = excluded.expires_at",
      {email, code_hash, expires_at, now});
}

std::optional<StoredCode> Accounts::code_for(const std::string& email) {
  std::optional<StoredCode> out;
  db_.query("SELECT code_hash, expires_at, failed_attempts FROM signin_codes WHERE email = ?",
            {email}, [&](const Row& r) {
              out = StoredCode{r.text(0), r.integer(1), static_cast<int>(r.integer(2))};
            });
  return out;
}

void Accounts::count_wrong_try(const std::string& email) {
  db_.run("UPDATE signin_codes SET failed_attempts = failed_attempts + 1 WHERE email = ?", {email});
}

void Accounts::drop_code(const std::string& email) {
  db_.run("DELETE FROM signin_codes WHERE email = ?", {email});
}

void Accounts::revoke_token(const std::string& jti, TimeMs expires_at, TimeMs now) {
  db_.transaction([&] {
    db_.run("DELETE FROM revoked_tokens WHERE expires_at <= ?", {now});
    // Revoking the same token twice is harmless: the second insert is ignored and the first expiry
    // stays.
    db_.run("INSERT OR IGNORE INTO revoked_tokens (jti, expires_at) VALUES (?, ?)",
            {jti, expires_at});
  });
}

bool Accounts::is_revoked(const std::string& jti) {
  // Looks at presence only; an expired row still counts until a later revocation purges it.
  return db_.text_value("SELECT jti FROM revoked_tokens WHERE jti = ?", {jti}).has_value();
}

}  // namespace halcyr
