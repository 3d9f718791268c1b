// Strict standard Base64: alphabet "+" and "/", canonical "=" padding required, no whitespace,
// zero trailing bits. Messages follow the usual decoder wording.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "kestrow/expected.h"

namespace kestrow {

Expected<std::vector<std::uint8_t>> decodeBase64Strict(std::string_view text);

}  // namespace kestrow
