#pragma once
// Access tokens: HMAC-SHA256 signed "header.payload.signature" texts in the
// JWT compact form, carrying `sub`, `iat`, `exp` and a `jti` used to revoke them.
#include <optional>
#include <string>
#include <string_view>

#include "clock.h"

namespace halcyr {

struct TokenClaims {
  std::string sub;
  std::string jti;
  TimeMs issued_at = 0;   // ms
  TimeMs expires_at = 0;  // ms
};

enum class TokenFault { malformed, bad_signature, expired };

struct TokenCheck {
  std::optional<TokenClaims> claims;
  TokenFault fault = TokenFault::malformed;
};

class TokenSigner {
 public:
  explicit TokenSigner(std::string key);

  // Issues a token for `sub` valid for `lifetime_ms` from `now`.
  std::string issue(std::string_view sub, TimeMs now, TimeMs lifetime_ms) const;
  // Checks shape, algorithm, signature and expiry (against `now`).
  TokenCheck verify(std::string_view token, TimeMs now) const;

 private:
  std::string key_;
};

}  // namespace halcyr
