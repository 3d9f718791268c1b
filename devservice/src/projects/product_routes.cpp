// The products of a project and their capabilities: create, rename or move
// through the lifecycle, delete (with everything under it).
#include "../app.h"
#include "../json_body.h"
#include "../problem.h"
#include "bodies.h"
#include "routes.h"
#include "store.h"

namespace halcyr {

// The handlers keep a reference to app, so it must outlive the router. Each one runs the writer
// check before it reads the body or touches the store, so a refused request changes nothing.
void add_product_routes(Router& router, App& app) {
  router.add("POST", "/v1/projects/{key}/products", Access::workspace, [&app](Request& request) {
    require_writer(app, request);
    const std::string& key = request.params.at("key");
    // Parsing comes before the store call, so a body the parser throws on leaves the project as it
    // was.
    const NamedSlug draft = parse_product_create(read_json_object(request));
    auto made = app.projects().create_product(request.workspace_id, key, draft.slug, draft.name);
    // The store reports either a missing project or a slug already used in this project; key and
    // slug together let the problem name whichever one applies. Past this line made.value is set,
    // because an outcome carries a value or an error, not both.
    if (made.error) throw project_problem(*made.error, key, draft.slug);
    return Response::json(201, product_json(*made.value));
  });

  router.add("PATCH", "/v1/projects/{key}/products/{id}", Access::workspace,
             [&app](Request& request) {
               require_writer(app, request);
               const std::string& key = request.params.at("key");
               const std::string& id = request.params.at("id");
               const ProductChange change = parse_product_change(read_json_object(request));
               // The store touches just the fields present in the change, so a body with a name
               // alone leaves the lifecycle state as it was.
               auto changed = app.projects().update_product(request.workspace_id, key, id, change);
               if (changed.error) throw project_problem(*changed.error, key, id);
               return Response::json(200, product_json(*changed.value));
             });

  router.add("DELETE", "/v1/projects/{key}/products/{id}", Access::workspace,
             [&app](Request& request) {
               require_writer(app, request);
               const std::string& key = request.params.at("key");
               const std::string& id = request.params.at("id");
               // Here a returned error means failure and an empty optional means success. The
               // store also drops the product's capabilities and the epics filed under them.
               if (auto error = app.projects().remove_product(request.workspace_id, key, id)) {
                 throw project_problem(*error, key, id);
               }
               return Response::no_content();
             });

  router.add("POST", "/v1/projects/{key}/products/{id}/capabilities", Access::workspace,
             [&app](Request& request) {
               require_writer(app, request);
               const std::string& key = request.params.at("key");
               const std::string& id = request.params.at("id");
               const NamedSlug draft = parse_capability_create(read_json_object(request));
               auto made = app.projects().create_capability(request.workspace_id, key, id,
                                                            draft.slug, draft.name, draft.maturity);
               if (made.error) {
                 // The second name depends on what failed: for a taken capability it is the new
                 // slug, while for a missing product it is the id from the path.
                 throw project_problem(*made.error, key,
                                       *made.error == ProjectError::taken ? draft.slug : id);
               }
               return Response::json(201, capability_json(*made.value));
             });
}

}  // namespace halcyr
