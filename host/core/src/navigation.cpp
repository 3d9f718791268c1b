/*
 * Decides which addresses the window may load, hand to the system or download, by comparing their
 * origins with a list. resolveNavigationRules() builds that list once without duplicates; the
 * methods of NavigationRules only read it.
 */
#include "kestrow/navigation.h"

#include <algorithm>
#include <stdexcept>

#include "kestrow/opener.h"
#include "kestrow/url.h"

namespace kestrow {
namespace {

void addOrigin(std::vector<std::string>& origins, const std::string& origin) {
  if (std::find(origins.begin(), origins.end(), origin) == origins.end()) {
    origins.push_back(origin);
  }
}

// about:blank and about:srcdoc, with or without a fragment.
bool isLocalAbout(const UrlParts& parts) {
  return parts.scheme == "about" && !parts.hasAuthority &&
         (parts.path == "blank" || parts.path == "srcdoc");
}

}  // namespace

// Compares whole serialised origins, so another port or scheme on the same host does not match. A
// URL without a host has no origin and is refused.
bool NavigationRules::allowsOrigin(std::string_view url) const {
  auto origin = originOf(url);
  return origin && std::find(origins.begin(), origins.end(), *origin) != origins.end();
}

NavigationVerdict NavigationRules::decide(const NavigationAttempt& attempt) const {
  auto parts = parseUrl(attempt.url);
  if (!parts) return NavigationVerdict::kRefuse;
  // Comes before the opener test, or a click on a link within an https deployment origin would
  // leave the window.
  if (allowsOrigin(attempt.url)) return NavigationVerdict::kAllow;
  if (isLocalAbout(*parts) || parts->scheme == "data") return NavigationVerdict::kAllow;
  if (parts->scheme == "blob") {
    // "blob:<origin>/<uuid>": the origin of the page that made it ("null" for an opaque one).
    std::string_view inner = attempt.url.substr(5);
    // allowsOrigin() cannot match a blob URL itself, as it has no host, so the address behind
    // "blob:" is tested instead.
    if (inner.rfind("null/", 0) == 0 || allowsOrigin(inner)) return NavigationVerdict::kAllow;
    return NavigationVerdict::kRefuse;
  }
  // Leaving the window takes a user gesture and an https address; a form submission is never
  // handed over, whatever its target.
  if (attempt.trigger != NavigationTrigger::kForm && attempt.userGesture &&
      openerScopeAllows(attempt.url)) {
    return NavigationVerdict::kOpenExternally;
  }
  return NavigationVerdict::kRefuse;
}

// Narrower than decide(): data:, blob: and about:srcdoc addresses are not accepted as the main
// frame's document.
bool NavigationRules::allowsMainFrameDocument(std::string_view url) const {
  if (allowsOrigin(url)) return true;
  auto parts = parseUrl(url);
  return parts && parts->scheme == "about" && !parts->hasAuthority && parts->path == "blank";
}

bool NavigationRules::allowsDownload(std::string_view url) const {
  auto parts = parseUrl(url);
  if (!parts) return false;
  // Unlike decide(), this has no exception for "blob:null/", so a blob made by an opaque origin is
  // refused.
  if (parts->scheme == "blob") return allowsOrigin(url.substr(5));
  return allowsOrigin(url);
}

NavigationRules resolveNavigationRules(const HostConfig& config, std::string_view startUrl) {
  NavigationRules rules;
  addOrigin(rules.origins, privateOrigin(config));
  auto deployment = originOf(config.deploymentOrigin);
  if (!deployment) {
    throw std::invalid_argument("the deployment origin is not a URL with a host: \"" +
                                config.deploymentOrigin + "\"");
  }
  addOrigin(rules.origins, *deployment);
  if (config.devServer) {
    // A development address without an origin is skipped here, whereas resolvePermissionSet()
    // throws for it.
    if (auto dev = originOf(config.devUrl)) addOrigin(rules.origins, *dev);
  }
  // The address the window was opened on (--url) is where the operator chose to be.
  if (auto start = originOf(startUrl)) addOrigin(rules.origins, *start);
  return rules;
}

}  // namespace kestrow
