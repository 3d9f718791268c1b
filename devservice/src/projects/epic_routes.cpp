// The epics of a project: create, retitle or move through the lifecycle,
// delete, and file under a capability (or unassign).
#include "../app.h"
#include "../json_body.h"
#include "../problem.h"
#include "bodies.h"
#include "routes.h"
#include "store.h"

namespace halcyr {

// The handlers keep a reference to app, so it must outlive the router. Each one checks the role
// before it reads the body or touches the store, so a viewer gets a 403 whatever else is wrong
// with the request.
void add_epic_routes(Router& router, App& app) {
  router.add("POST", "/v1/projects/{key}/epics", Access::workspace, [&app](Request& request) {
    require_writer(app, request);
    const std::string& key = request.params.at("key");
    const EpicDraft draft = parse_epic_create(read_json_object(request));
    auto made = app.projects().create_epic(request.workspace_id, key, draft);
    // The draft's slug is passed as the id because there is none in the path, and a conflict
    // message has to name the slug. The value may be dereferenced only after this check.
    if (made.error) throw project_problem(*made.error, key, draft.slug);
    return Response::json(201, epic_json(*made.value, flow_counter(app, request)));
  });

  router.add("PATCH", "/v1/projects/{key}/epics/{id}", Access::workspace, [&app](Request& request) {
    require_writer(app, request);
    const std::string& key = request.params.at("key");
    const std::string& id = request.params.at("id");
    // A malformed body is refused before the store is asked, so it gives a 422 even when the epic
    // does not exist.
    const EpicChange change = parse_epic_change(read_json_object(request));
    auto changed = app.projects().update_epic(request.workspace_id, key, id, change);
    if (changed.error) throw project_problem(*changed.error, key, id);
    return Response::json(200, epic_json(*changed.value, flow_counter(app, request)));
  });

  router.add("DELETE", "/v1/projects/{key}/epics/{id}", Access::workspace,
             [&app](Request& request) {
               require_writer(app, request);
               const std::string& key = request.params.at("key");
               const std::string& id = request.params.at("id");
               // The store returns an error only when the removal failed; an empty result means
               // success and leads to an answer without a body.
               if (auto error = app.projects().remove_epic(request.workspace_id, key, id)) {
                 throw project_problem(*error, key, id);
               }
               return Response::no_content();
             });

  router.add("PUT", "/v1/projects/{key}/epics/{id}/capability", Access::workspace,
             [&app](Request& request) {
               require_writer(app, request);
               const std::string& key = request.params.at("key");
               const std::string& id = request.params.at("id");
               const std::string capability = parse_capability_filing(read_json_object(request));
               auto filed = app.projects().file_epic(request.workspace_id, key, id, capability);
               // Carries the epic's id, not the capability's: an unknown capability becomes a 422
               // whose text names only the project, while an unknown epic becomes a 404 that needs
               // the id.
               if (filed.error) throw project_problem(*filed.error, key, id);
               return Response::json(200, epic_json(*filed.value, flow_counter(app, request)));
             });
}

}  // namespace halcyr
