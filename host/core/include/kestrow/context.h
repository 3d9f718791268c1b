// The application context built on the start-up thread: configuration, packaged files and the
// resolved permission set.
#pragma once

#include <memory>

#include "kestrow/assets.h"
#include "kestrow/config.h"
#include "kestrow/packaged_table.h"
#include "kestrow/permissions.h"

namespace kestrow {

struct AppContext {
  HostConfig config;
  std::shared_ptr<const PackagedFiles> files;
  PermissionSet permissions;
};

/// Throws when the table or the configuration is unusable.
AppContext buildAppContext(HostConfig config, PackagedTable table);

/// buildAppContext on the start-up thread; exits with status 101 when it throws.
AppContext buildAppContextOnStartupThread(HostConfig config, PackagedTable table);

}  // namespace kestrow
