// The permission set: which commands the page may call, in which window, from
// which origins.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kestrow/config.h"

namespace kestrow {

enum class PermissionDecision {
  kAllowed,
  kWrongWindow,
  kWrongOrigin,
  kCommandNotInSet,
};

struct PermissionSet {
  std::string window;                // "main"
  std::vector<std::string> origins;  // serialised origins, "kestrow://app", "http://127.0.0.1:8443"
  std::set<std::string, std::less<>> commands;

  PermissionDecision decide(std::string_view command, std::string_view origin,
                            std::string_view windowLabel) const;
  bool allows(std::string_view command, std::string_view origin,
              std::string_view windowLabel) const {
    return decide(command, origin, windowLabel) == PermissionDecision::kAllowed;
  }
};

/// The commands of the set: the host's own `save_diagram_png`, the opener's `open_url`, window
/// moving (`start_dragging`, `internal_toggle_maximize`) and the read-only application
/// information commands (`app_name`, `app_version`, `app_identifier`).
const std::vector<std::string>& permittedCommands();

/// The set granted to window "main" for the private scheme's origin and the deployment origin
/// (in development builds also the development address's origin, which takes the packaged
/// interface's place). Throws std::invalid_argument when the deployment origin is no URL.
PermissionSet resolvePermissionSet(const HostConfig& config);

}  // namespace kestrow
