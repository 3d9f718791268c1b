#pragma once
// One-time pairing codes: how they are made, read back from what a person
// types, and hashed. Only the hash is ever stored.
#include <optional>
#include <string>
#include <string_view>

#include "../clock.h"

namespace halcyr {

// How long a pairing code can be redeemed after it was issued.
inline constexpr TimeMs kPairingCodeLifetimeMs = 10LL * 60 * 1000;

// Twelve characters from an alphabet without look-alikes (no I, L, O, U),
// grouped by four: "7KQ4-M2XD-9HTW" (60 bits).
std::string new_pairing_code();

// The canonical form of a typed code: upper case, without blanks and dashes;
// nullopt unless it is twelve characters of the code alphabet.
std::optional<std::string> normalize_pairing_code(std::string_view typed);

// The stored form of a canonical code.
std::string pairing_code_hash(std::string_view canonical);

}  // namespace halcyr
