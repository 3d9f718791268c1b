/*
 * Generation and reading share one alphabet, so a fresh code always normalizes, whether typed in
 * lower case or without its dashes.
 */
#include "pairing_code.h"

#include <cctype>

#include "../crypto.h"

namespace halcyr {

namespace {

constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr std::size_t kLength = 12;

}  // namespace

std::string new_pairing_code() {
  std::string code;
  for (std::size_t i = 0; i < kLength; ++i) {
    // Dashes go in before characters 4 and 8, counted from 0.
    if (i > 0 && i % 4 == 0) code += '-';
    code += kAlphabet[random_below(static_cast<std::uint32_t>(kAlphabet.size()))];
  }
  return code;
}

std::optional<std::string> normalize_pairing_code(std::string_view typed) {
  std::string out;
  for (unsigned char c : typed) {
    if (c == '-' || c == ' ' || c == '\t') continue;
    const char upper = static_cast<char>(std::toupper(c));
    if (kAlphabet.find(upper) == std::string_view::npos) return std::nullopt;
    out += upper;
    if (out.size() > kLength) return std::nullopt;
  }
  if (out.size() != kLength) return std::nullopt;
  return out;
}

std::string pairing_code_hash(std::string_view canonical) {
  // The prefix is part of each stored hash, so changing it would leave pending codes unredeemable.
  return sha256_hex("halcyr-pairing-code\n" + std::string(canonical));
}

}  // namespace halcyr
