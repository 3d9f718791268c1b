// The host's run operation: start-up in its fixed order, then the event loop.
#pragma once

#include "kestrow/packaged_table.h"

namespace kestrow::gtk {

/// Returns only when the application exits; the result is the process exit status.
int runHost(int argc, char** argv, PackagedTable packagedInterface);

}  // namespace kestrow::gtk
