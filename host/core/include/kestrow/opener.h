// The external-link opener's scope: one allowed pattern, "https://**".
#pragma once

#include <string_view>

namespace kestrow {

inline constexpr std::string_view kOpenerScopePattern = "https://**";

/// True for an absolute https address with a host; false for every other scheme (http, mailto,
/// tel, javascript, file…), for relative or malformed addresses, and for addresses that contain
/// whitespace or control characters.
bool openerScopeAllows(std::string_view url);

}  // namespace kestrow
