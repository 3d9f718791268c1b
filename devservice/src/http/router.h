#pragma once
// Method and path template ("/v1/workspaces/{id}") to handler.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "message.h"

namespace halcyr {

// What a route needs before its handler runs.
enum class Access {
  open,          // anyone
  account,       // a valid bearer token
  workspace,     // a valid bearer token and a workspace the user belongs to
  test_control,  // only when the test controls are enabled
};

using Handler = std::function<Response(Request&)>;

struct Route {
  std::string method;
  std::string path_template;
  Access access;
  Handler handler;
  std::vector<std::string> segments;  // split template
};

struct RouteMatch {
  const Route* route = nullptr;  // set when method and path match
  std::map<std::string, std::string> params;
  std::vector<std::string> allowed;  // methods of routes whose path matches
  bool bad_escape = false;           // a path segment had a broken %-escape
};

class Router {
 public:
  // Throws std::invalid_argument on a duplicate or malformed template.
  void add(std::string method, std::string path_template, Access access, Handler handler);
  RouteMatch match(std::string_view method, std::string_view path) const;
  const std::vector<Route>& routes() const { return routes_; }

 private:
  std::vector<Route> routes_;
};

std::vector<std::string> split_path(std::string_view path);

}  // namespace halcyr
