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
// Asking for codes: per address and, higher, per client, within a sliding window.
// Wrong tries are kept while a code is pending, so asking again does not reset them.
inline constexpr TimeMs kCodeRequestWindowMs = 10 * 60 * 1000;
inline constexpr int kCodeRequestsPerAddress = 5;
inline constexpr int kCodeRequestsPerClient = 30;
// With the test controls on, one client signs in many accounts.
inline constexpr int kCodeRequestsPerClientUnderTest = 5000;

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
// True when a stored code no longer takes tries and no new one may be asked for
// until it runs out.
bool is_locked(const std::optional<StoredCode>& stored, TimeMs now);

CodeCheck check_code(const std::optional<StoredCode>& stored, std::string_view presented_hash,
                     TimeMs now);

}  // namespace halcyr
