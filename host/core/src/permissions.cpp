/*
 * Defines which commands the page may call and checks a request against that grant.
 * resolvePermissionSet() derives the window label and origins from the configuration, and decide()
 * compares a request with them by exact text.
 */
#include "kestrow/permissions.h"

#include <algorithm>
#include <stdexcept>

#include "kestrow/url.h"

namespace kestrow {

const std::vector<std::string>& permittedCommands() {
  static const std::vector<std::string> commands = {
      // the host's own command
      "save_diagram_png",
      // the opener (its reveal-in-folder command is not granted, and this host has none)
      "open_url",
      // window moving
      "start_dragging",
      "internal_toggle_maximize",
      // read-only application information
      "app_name",
      "app_version",
      "app_identifier",
  };
  return commands;
}

PermissionDecision PermissionSet::decide(std::string_view command, std::string_view origin,
                                         std::string_view windowLabel) const {
  // The order sets which reason is reported when several apply: an ungranted command from a
  // foreign origin yields kCommandNotInSet. The set's transparent comparator lets the view be
  // looked up without making a string.
  if (commands.find(command) == commands.end()) return PermissionDecision::kCommandNotInSet;
  if (windowLabel != window) return PermissionDecision::kWrongWindow;
  if (std::find(origins.begin(), origins.end(), origin) == origins.end()) {
    return PermissionDecision::kWrongOrigin;
  }
  return PermissionDecision::kAllowed;
}

PermissionSet resolvePermissionSet(const HostConfig& config) {
  PermissionSet set;
  set.window = config.mainWindow.label;
  set.origins.push_back(config.privateScheme + "://" + config.privateHost);
  auto deployment = originOf(config.deploymentOrigin);
  if (!deployment) {
    throw std::invalid_argument("the deployment origin is not a URL with a host: \"" +
                                config.deploymentOrigin + "\"");
  }
  set.origins.push_back(*deployment);
  if (config.devServer) {
    auto dev = originOf(config.devUrl);
    if (!dev) {
      throw std::invalid_argument("the development address is not a URL with a host: \"" +
                                  config.devUrl + "\"");
    }
    // The development address may share the deployment origin, in which case it is not listed
    // twice.
    if (std::find(set.origins.begin(), set.origins.end(), *dev) == set.origins.end()) {
      set.origins.push_back(*dev);
    }
  }
  // Granting a command does not register it; the bridge needs a handler under the same name too.
  for (const std::string& c : permittedCommands()) set.commands.insert(c);
  return set;
}

}  // namespace kestrow
