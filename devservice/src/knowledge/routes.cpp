// The knowledge vault of one agent and the atlas of every agent (the router
// prefers the literal "atlas" to an /v1/agents/{id} placeholder).
#include "../routes/routes.h"
#include "../app.h"
#include "../problem.h"
#include "graph.h"

namespace halcyr {

void add_knowledge_routes(Router& router, App&) {
  router.add("GET", "/v1/agents/atlas", Access::workspace,
             [](Request&) { return Response::json(200, agent_atlas()); });
  router.add("GET", "/v1/agents/{id}/knowledge-graph", Access::workspace, [](Request& request) {
    const std::string& id = request.params.at("id");
    auto graph = knowledge_graph(id);
    if (!graph) throw not_found("There is no agent " + id + ".");
    return Response::json(200, *graph);
  });
}

}  // namespace halcyr
