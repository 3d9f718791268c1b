#pragma once
// Standard Base64 (RFC 4648, "+" and "/", "=" padding).
#include <string>
#include <string_view>

namespace halcyr {

std::string base64_encode(std::string_view bytes);
// Strict: the length must be a multiple of four, padding only at the end, no
// other characters (no white space). False on anything else.
bool base64_decode(std::string_view text, std::string& out);

}  // namespace halcyr
