#pragma once
// Every area registers its endpoints here (each area's routes live in its own
// folder: chat/, runs/, flows/); each is also described in api/halcyr.openapi.yaml.
#include "../http/router.h"

namespace halcyr {

class App;

void register_routes(Router& router, App& app);

void add_auth_routes(Router& router, App& app);       // /auth
void add_status_routes(Router& router, App& app);     // /v1/health, /v1/brain/status
void add_workspace_routes(Router& router, App& app);  // /v1/workspaces, /v1/invites
void add_handoff_routes(Router& router, App& app);    // /v1/handoff
void add_chat_routes(Router& router, App& app);       // /v1/chat, /_dev/assistant
void add_run_routes(Router& router, App& app);        // /v1/runs, /_dev/runs
void add_task_routes(Router& router, App& app);       // /v1/gather, /v1/plan
void add_flow_routes(Router& router, App& app);       // /v1/flows
void add_model_routes(Router& router, App& app);      // /v1/models, /v1/providers, /v1/registry, /v1/routing, /_dev/models
void add_project_routes(Router& router, App& app);    // /v1/projects
void add_agent_routes(Router& router, App& app);      // /v1/agents
void add_knowledge_routes(Router& router, App& app);  // /v1/agents/atlas, /v1/agents/{id}/knowledge-graph
void add_training_routes(Router& router, App& app);   // /v1/agents/{id}/training-rounds
void add_machine_routes(Router& router, App& app);    // /v1/host-agents, /_dev/host-agents
void add_work_session_routes(Router& router, App& app);  // /v1/work-sessions, /v1/terminal, /_dev/work-sessions
void add_dev_routes(Router& router, App& app);        // /_dev

}  // namespace halcyr
