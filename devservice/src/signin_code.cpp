/*
 * Makes six-digit sign-in codes, checks their shape, hashes them and judges a presented hash
 * against the stored record; it keeps no state, so callers supply the record and the time and
 * count wrong tries themselves.
 */
#include "signin_code.h"

#include <cstdio>

#include "crypto.h"

namespace halcyr {

std::string generate_code() {
  char buf[8];
  // Pads with leading zeros, so 42 becomes "000042".
  std::snprintf(buf, sizeof buf, "%06u", random_below(1000000));
  return buf;
}

bool is_code_shape(std::string_view code) {
  if (code.size() != 6) return false;
  for (char c : code) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string hash_code(std::string_view key, std::string_view email, std::string_view code) {
  std::string input;
  input.append(email).append(":").append(code);
  return to_hex(hmac_sha256(key, input));
}

bool is_locked(const std::optional<StoredCode>& stored, TimeMs now) {
  return stored && stored->failed_attempts >= kCodeMaxWrongTries && now < stored->expires_at;
}

CodeCheck check_code(const std::optional<StoredCode>& stored, std::string_view presented_hash,
                     TimeMs now) {
  if (!stored) return {CodeVerdict::missing, 0};
  // Tested before expiry, so a full count reports locked even once the code has run out.
  if (stored->failed_attempts >= kCodeMaxWrongTries) return {CodeVerdict::locked, 0};
  if (now >= stored->expires_at) return {CodeVerdict::expired, 0};
  if (equal_secure(stored->code_hash, presented_hash)) return {CodeVerdict::accepted, 0};
  // The stored count excludes this try: with 4 failures stored, 5 - 4 - 1 leaves 0.
  return {CodeVerdict::wrong, kCodeMaxWrongTries - stored->failed_attempts - 1};
}

}  // namespace halcyr
