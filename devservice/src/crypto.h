#pragma once
// Small wrappers over OpenSSL for the few primitives the service needs.
#include <cstdint>
#include <string>
#include <string_view>

namespace halcyr {

// HMAC-SHA256 of `data` under `key`, as raw bytes.
std::string hmac_sha256(std::string_view key, std::string_view data);
// SHA-256 of `data`, as lower-case hex.
std::string sha256_hex(std::string_view data);
std::string to_hex(std::string_view bytes);
// Constant-time comparison of two byte strings (false when lengths differ).
bool equal_secure(std::string_view a, std::string_view b);

// Cryptographically strong random bytes; throws when the generator fails.
std::string random_bytes(std::size_t count);
// Uniform random integer in [0, bound).
std::uint32_t random_below(std::uint32_t bound);
// A random version-4 UUID in canonical text form.
std::string random_uuid();

std::string base64url_encode(std::string_view bytes);
// Decodes unpadded (or padded) base64url; false on any character outside the alphabet.
bool base64url_decode(std::string_view text, std::string& out);

}  // namespace halcyr
