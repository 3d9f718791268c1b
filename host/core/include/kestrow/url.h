// Just enough URL handling for origins, the private scheme and the opener scope.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

struct UrlParts {
  std::string scheme;  // lower case, without ":"
  std::string host;    // lower case; empty for URLs without an authority
  std::optional<int> port;
  std::string path;  // as written (still percent-encoded), "/" when the authority has no path
  std::string query;
  std::string fragment;
  bool hasAuthority = false;
};

/// Parses an absolute URL of the form scheme:[//host[:port]]path[?query][#fragment].
/// Refuses whitespace and control characters anywhere, and an empty scheme.
std::optional<UrlParts> parseUrl(std::string_view url);

/// The default port of a special scheme (http 80, https 443, ws 80, wss 443), if any.
std::optional<int> defaultPort(std::string_view scheme);

/// "scheme://host[:port]" with the scheme's default port left out, or nothing when the URL
/// has no host. The serialisation matches what a page reports as `self.origin`.
std::optional<std::string> originOf(std::string_view url);

/// Percent-decodes "%XX" sequences; a "%" not followed by two hex digits stays as it is.
std::string percentDecode(std::string_view text);

}  // namespace kestrow
