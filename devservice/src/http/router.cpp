/*
 * Maps a method and path to a registered route. Templates are split into segments once, when
 * added; a match splits the path the same way and compares it with the whole table, so a more
 * specific route wins even if it was added later. The match points into the table, so adding a
 * route afterwards can invalidate it.
 */
#include "router.h"

#include <algorithm>
#include <stdexcept>

namespace halcyr {

// One leading slash is dropped and empty segments are kept: "/a/" gives "a" and "", and "/" gives
// one empty segment. The result is never empty.
std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> out;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (true) {
    const auto slash = path.find('/');
    out.emplace_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

namespace {
bool is_placeholder(const std::string& segment) {
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

// True when `a` is more specific than `b`: at the first segment where one has a
// literal and the other a placeholder, the literal wins ("/v1/agents/reviews"
// before "/v1/agents/{id}", whichever was registered first).
bool more_specific(const Route& a, const Route& b) {
  for (std::size_t i = 0; i < a.segments.size() && i < b.segments.size(); ++i) {
    const bool pa = is_placeholder(a.segments[i]);
    const bool pb = is_placeholder(b.segments[i]);
    if (pa != pb) return !pa;
  }
  return false;
}
}  // namespace

void Router::add(std::string method, std::string path_template, Access access, Handler handler) {
  if (path_template.empty() || path_template.front() != '/') {
    throw std::invalid_argument("route template must start with '/': " + path_template);
  }
  for (const auto& r : routes_) {
    if (r.method == method && r.path_template == path_template) {
      std::string message = "route registered twice: ";
      message += method;
      message += ' ';
      message += path_template;
      throw std::invalid_argument(message);
    }
  }
  // path_template is copied here, not moved, because the last initializer still has to split it.
  Route route{std::move(method), path_template, access, std::move(handler),
              split_path(path_template)};
  routes_.push_back(std::move(route));
}

RouteMatch Router::match(std::string_view method, std::string_view path) const {
  RouteMatch result;
  const auto segments = split_path(path);
  for (const auto& route : routes_) {
    if (route.segments.size() != segments.size()) continue;
    std::map<std::string, std::string> params;
    bool ok = true;
    for (std::size_t i = 0; i < segments.size() && ok; ++i) {
      const auto& want = route.segments[i];
      if (is_placeholder(want)) {
        // Decoding comes after splitting, so an escaped slash stays inside its value: "a%2Fb"
        // gives "a/b". An empty segment fills no placeholder.
        std::string value;
        if (segments[i].empty()) {
          ok = false;
        } else if (!percent_decode(segments[i], value, false)) {
          result.bad_escape = true;
          ok = false;
        } else {
          params[want.substr(1, want.size() - 2)] = std::move(value);
        }
      } else {
        ok = want == segments[i];
      }
    }
    if (!ok) continue;
    // Collected before the method is compared, so a path known only under other methods leaves
    // `route` null but `allowed` filled.
    if (std::find(result.allowed.begin(), result.allowed.end(), route.method) ==
        result.allowed.end()) {
      result.allowed.push_back(route.method);
    }
    // Between equally specific routes the one added first stays.
    if (route.method == method && (!result.route || more_specific(route, *result.route))) {
      result.route = &route;
      result.params = std::move(params);
    }
  }
  return result;
}

}  // namespace halcyr
