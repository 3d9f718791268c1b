#pragma once
// Accounts, their pending sign-in codes and revoked tokens.
#include <optional>
#include <string>

#include "../clock.h"
#include "../signin_code.h"
#include "database.h"

namespace halcyr {

struct User {
  std::string sub;
  std::string email;
  std::string first_name;
  std::string last_name;
  std::string role;
  bool email_verified = false;
  TimeMs created_at = 0;
};

class Accounts {
 public:
  explicit Accounts(Database& db) : db_(db) {}

  std::optional<User> by_email(const std::string& email);
  std::optional<User> by_sub(const std::string& sub);
  User create(const std::string& email, TimeMs now);
  void mark_verified(const std::string& sub);
  void update_profile(const std::string& sub, const std::optional<std::string>& first_name,
                      const std::optional<std::string>& last_name,
                      const std::optional<std::string>& role);

  // Stores a new code in place of any earlier one. Wrong tries against a code
  // still pending at `now` carry over to the new one.
  void put_code(const std::string& email, const std::string& code_hash, TimeMs expires_at,
                TimeMs now);
  std::optional<StoredCode> code_for(const std::string& email);
  void count_wrong_try(const std::string& email);
  void drop_code(const std::string& email);

  void revoke_token(const std::string& jti, TimeMs expires_at, TimeMs now);
  bool is_revoked(const std::string& jti);

 private:
  std::optional<User> one(std::string_view sql, const std::string& key);
  Database& db_;
};

}  // namespace halcyr
