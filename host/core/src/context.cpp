/*
 * Builds the application context, either directly or on the start-up thread.
 */
#include "kestrow/context.h"

#include <optional>
#include <stdexcept>

#include "kestrow/startup.h"
#include "kestrow/url.h"

namespace kestrow {

AppContext buildAppContext(HostConfig config, PackagedTable table) {
  AppContext context;
  // Must come before config is moved into the context below.
  context.permissions = resolvePermissionSet(config);
  context.files = std::make_shared<const PackagedFiles>(table);
  context.config = std::move(config);
  return context;
}

AppContext buildAppContextOnStartupThread(HostConfig config, PackagedTable table) {
  std::optional<AppContext> built;
  runOnStartupThread([&] { built = buildAppContext(std::move(config), table); });
  // runOnStartupThread() waits for the work and exits the process when it fails, so built holds a
  // value here.
  return std::move(*built);
}

}  // namespace kestrow
