/*
 * Calls the add function of each area in turn, on one router and with one App, so the endpoints of
 * a new area exist only once its call is in this list.
 */
#include "routes.h"

namespace halcyr {

void register_routes(Router& router, App& app) {
  add_auth_routes(router, app);
  add_status_routes(router, app);
  add_workspace_routes(router, app);
  add_handoff_routes(router, app);
  add_chat_routes(router, app);
  add_run_routes(router, app);
  add_task_routes(router, app);
  add_flow_routes(router, app);
  add_model_routes(router, app);
  add_project_routes(router, app);
  add_agent_routes(router, app);
  add_knowledge_routes(router, app);
  add_training_routes(router, app);
  add_machine_routes(router, app);
  add_work_session_routes(router, app);
  add_dev_routes(router, app);
}

}  // namespace halcyr
