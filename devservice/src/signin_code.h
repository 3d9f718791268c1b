#pragma once
// The rules of the e-mailed sign-in code: six digits, valid for ten minutes,
// locked after five wrong tries. Only a keyed hash of the code is stored.
#include <optional>
#include <string>
#include <string_view>

#include "clock.h"

namespace halcyr {

inline constexpr TimeMs kCodeLifetimeMs = 10 * 60 * 1000;
inline constexpr int kCodeMaxWrongTries = 5;

struct StoredCode {
  std::string code_hash;
  TimeMs expires_at = 0;
  int failed_attempts = 0;
};

enum class CodeVerdict { accepted, wrong, expired, locked, missing };

struct CodeCheck {
  CodeVerdict verdict = CodeVerdict::missing;
  int tries_left = 0;  // after this try, for `wrong`
};

std::string generate_code();  // six random digits
bool is_code_shape(std::string_view code);
std::string hash_code(std::string_view key, std::string_view email, std::string_view code);

// Judges a presented code (already hashed) against what is stored.
CodeCheck check_code(const std::optional<StoredCode>& stored, std::string_view presented_hash,
                     TimeMs now);

}  // namespace halcyr
