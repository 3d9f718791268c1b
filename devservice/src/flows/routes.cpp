// Flow records: the read the run console uses for its title and link.
#include "../app.h"
#include "../problem.h"
#include "../routes/routes.h"
#include "store.h"

namespace halcyr {

void add_flow_routes(Router& router, App& app) {
  router.add("GET", "/v1/flows/{id}", Access::workspace, [&app](Request& request) {
    const std::string& id = request.params.at("id");
    auto flow = app.flows().find(request.workspace_id, id, app.clock().now());
    if (!flow) throw not_found("There is no flow " + id + " in this workspace.");
    return Response::json(200, flow_json(*flow));
  });
}

}  // namespace halcyr
