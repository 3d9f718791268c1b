/*
 * Builds signed access tokens and turns a received one back into claims. Both directions use the
 * same key, so a token verifies only under the key that issued it. In verify, the result starts as
 * malformed without claims, and each early return leaves it so unless it sets another fault.
 * Claims are filled in only after shape, algorithm, signature, fields and expiry have passed, in
 * that order.
 */
#include "token.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

#include "crypto.h"

namespace halcyr {

namespace {
// Far beyond any real expiry, and small enough to count in milliseconds.
constexpr std::uint64_t kMaxSeconds = 1ULL << 40;
const std::string kHeader = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
}

TokenSigner::TokenSigner(std::string key) : key_(std::move(key)) {}

std::string TokenSigner::issue(std::string_view sub, TimeMs now, TimeMs lifetime_ms) const {
  nlohmann::json payload = {
      {"sub", sub},
      {"iat", now / 1000},
      {"exp", (now + lifetime_ms) / 1000},
      {"jti", to_hex(random_bytes(16))},
  };
  std::string signing_input = kHeader + "." + base64url_encode(payload.dump());
  return signing_input + "." + base64url_encode(hmac_sha256(key_, signing_input));
}

TokenCheck TokenSigner::verify(std::string_view token, TimeMs now) const {
  TokenCheck check;
  const auto first = token.find('.');
  // A missing first dot carries npos into second, so one test below catches zero dots and one dot;
  // a third dot is refused too.
  const auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
    return check;
  }
  const std::string_view header_part = token.substr(0, first);
  const std::string_view payload_part = token.substr(first + 1, second - first - 1);
  const std::string_view signature_part = token.substr(second + 1);

  std::string header_json, payload_json, signature;
  if (!base64url_decode(header_part, header_json) ||
      !base64url_decode(payload_part, payload_json) ||
      !base64url_decode(signature_part, signature)) {
    return check;
  }
  // With exceptions turned off, bad JSON gives a discarded value, which is not an object and fails
  // the next test.
  const auto header = nlohmann::json::parse(header_json, nullptr, false);
  if (!header.is_object()) return check;
  const auto alg = header.find("alg");
  if (alg == header.end() || !alg->is_string() || alg->get_ref<const std::string&>() != "HS256") {
    return check;
  }

  // The signature covers the text as received, not re-encoded JSON. It is checked before the
  // payload is parsed, so unsigned claims are never read.
  const std::string expected = hmac_sha256(key_, token.substr(0, second));
  if (!equal_secure(expected, signature)) {
    check.fault = TokenFault::bad_signature;
    return check;
  }

  const auto payload = nlohmann::json::parse(payload_json, nullptr, false);
  if (!payload.is_object()) return check;
  // Times in seconds, as whole numbers a millisecond clock can hold.
  auto seconds = [&](const char* name) -> std::optional<TimeMs> {
    const auto it = payload.find(name);
    if (it == payload.end() || !it->is_number_integer()) return std::nullopt;
    // The value is compared in the type it was parsed as, so a huge unsigned number cannot turn
    // negative and slip under the limit. Within it, the multiplication by 1000 fits in 64 bits.
    if (it->is_number_unsigned() ? it->get<std::uint64_t>() > kMaxSeconds
                                 : (it->get<std::int64_t>() < 0 ||
                                    it->get<std::int64_t>() > static_cast<std::int64_t>(kMaxSeconds))) {
      return std::nullopt;
    }
    return it->get<TimeMs>() * 1000;
  };
  auto text = [&](const char* name) -> std::optional<std::string> {
    const auto it = payload.find(name);
    if (it == payload.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  const auto sub = text("sub");
  const auto jti = text("jti");
  const auto exp = seconds("exp");
  // A token without iat counts as issued at 0, but an iat that is present and invalid makes it
  // malformed.
  const auto iat = payload.contains("iat") ? seconds("iat") : std::optional<TimeMs>(0);
  if (!sub || sub->empty() || !jti || !exp || !iat) return check;
  TokenClaims claims;
  claims.sub = *sub;
  claims.jti = *jti;
  claims.expires_at = *exp;
  claims.issued_at = *iat;
  // The expiry moment itself already counts as expired.
  if (now >= claims.expires_at) {
    check.fault = TokenFault::expired;
    return check;
  }
  check.claims = std::move(claims);
  return check;
}

}  // namespace halcyr
