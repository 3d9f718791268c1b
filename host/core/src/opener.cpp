/*
 * Limits what may be opened outside the window to https URLs with a host.
 */
#include "kestrow/opener.h"

#include "kestrow/url.h"

namespace kestrow {

bool openerScopeAllows(std::string_view url) {
  auto parts = parseUrl(url);
  return parts && parts->scheme == "https" && parts->hasAuthority && !parts->host.empty();
}

}  // namespace kestrow
