#pragma once
// The project area's routes, one file per job: projects, epics, products, integrations.
#include "../http/router.h"

namespace halcyr {

class App;

void add_project_list_routes(Router& router, App& app);  // /v1/projects, /v1/projects/{key}
void add_epic_routes(Router& router, App& app);          // /v1/projects/{key}/epics
void add_product_routes(Router& router, App& app);       // /v1/projects/{key}/products
void add_integration_routes(Router& router,
                            App& app);  // /v1/projects/{key}/integrations/{name}, /repos

}  // namespace halcyr
