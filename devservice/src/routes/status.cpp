// Service health and the index status of the active workspace.
#include "../app.h"
#include "../problem.h"
#include "routes.h"

namespace halcyr {

void add_status_routes(Router& router, App& app) {
  router.add("GET", "/v1/health", Access::open, [&app](Request&) {
    // The scenario is read on each request, so a change posted to /_dev/scenario shows from the
    // next call without a restart.
    if (health_is_down(app.scenario())) {
      throw Problem(503, "unavailable", "Service Unavailable", "The service is down (simulated).");
    }
    return Response::json(200, {{"status", "ok"},
                                {"service", "halcyr-devservice"},
                                {"version", HALCYR_DEVSERVICE_VERSION}});
  });
  router.add("GET", "/v1/brain/status", Access::workspace, [&app](Request&) {
    // A separate test from the health one, so the two endpoints can be made to fail independently.
    if (brain_status_fails(app.scenario())) {
      throw Problem(503, "unavailable", "Service Unavailable",
                    "The index status could not be read (simulated).");
    }
    // Takes the service clock, so times follow any shift made through /_dev/clock.
    return Response::json(200, brain_status(app.scenario(), app.clock().now()));
  });
}

}  // namespace halcyr
