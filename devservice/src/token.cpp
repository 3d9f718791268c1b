#include "token.h"

#include <nlohmann/json.hpp>

#include "crypto.h"

namespace halcyr {

namespace {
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
  const auto header = nlohmann::json::parse(header_json, nullptr, false);
  if (!header.is_object() || header.value("alg", "") != "HS256") return check;

  const std::string expected = hmac_sha256(key_, token.substr(0, second));
  if (!equal_secure(expected, signature)) {
    check.fault = TokenFault::bad_signature;
    return check;
  }

  const auto payload = nlohmann::json::parse(payload_json, nullptr, false);
  if (!payload.is_object() || !payload.contains("sub") || !payload["sub"].is_string() ||
      !payload.contains("exp") || !payload["exp"].is_number_integer() || !payload.contains("jti") ||
      !payload["jti"].is_string()) {
    return check;
  }
  TokenClaims claims;
  claims.sub = payload["sub"].get<std::string>();
  claims.jti = payload["jti"].get<std::string>();
  claims.expires_at = payload["exp"].get<TimeMs>() * 1000;
  claims.issued_at = payload.value("iat", TimeMs{0}) * 1000;
  if (claims.sub.empty()) return check;
  if (now >= claims.expires_at) {
    check.fault = TokenFault::expired;
    return check;
  }
  check.claims = std::move(claims);
  return check;
}

}  // namespace halcyr
