#pragma once
// The service: its state and the pipeline every request goes through
// (CORS, routing, sign-in and workspace checks, handler, problem answers).
#include <boost/asio/any_io_executor.hpp>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "agents/store.h"
#include "chat/assistant/controls.h"
#include "brain_scenarios.h"
#include "clock.h"
#include "faults.h"
#include "flows/store.h"
#include "http/host_rules.h"
#include "http/message.h"
#include "http/router.h"
#include "models/store.h"
#include "options.h"
#include "outbox.h"
#include "projects/store.h"
#include "runs/controls.h"
#include "runs/store.h"
#include "runs/stream.h"
#include "rate_limit.h"
#include "signin_code.h"
#include "store/database.h"
#include "token.h"
#include "training/store.h"
#include "worksessions/store.h"

namespace halcyr {

inline constexpr TimeMs kTokenLifetimeMs = 7LL * 24 * 60 * 60 * 1000;

class App {
 public:
  // `out` receives the operator's lines (start line, mailed codes).
  App(Options options, std::ostream& out);

  // The port and address the server really listens on: the names a request's
  // Host may give follow from them. Until called, port 0 is assumed.
  void listening_on(unsigned short port, const std::string& address);

  // Checks what can be checked from the header alone (Host, Origin, route,
  // token, workspace) so that a refused request's body is never read. The
  // refusal, or nullopt when the body may be read.
  std::optional<Response> screen(Request& request);
  // Answers a request completely, running the same checks again; never throws.
  Response handle(Request& request);
  // The fault armed for this request, if any (only with the test controls).
  std::optional<Fault> fault_for(const Request& request);
  // The answer a fault with a status gives.
  Response fault_answer(const Request& request, const Fault& fault);

  const Router& router() const { return router_; }
  const Options& options() const { return options_; }

  // State the handlers share.
  Database& db() { return *db_; }
  Clock& clock() { return clock_; }
  const TokenSigner& signer() const { return *signer_; }
  const std::string& code_key() const { return code_key_; }
  Outbox& outbox() { return outbox_; }
  WindowLimiter& code_requests_by_address() { return code_requests_by_address_; }
  WindowLimiter& code_requests_by_client() { return code_requests_by_client_; }
  FaultTable& faults() { return faults_; }
  StatusScenario& scenario() { return scenario_; }
  AssistantControls& assistant() { return assistant_; }
  RunStore& runs() { return runs_; }
  RunControls& run_controls() { return run_controls_; }
  RunFeeds& run_feeds() { return run_feeds_; }
  FlowStore& flows() { return flows_; }
  ModelStore& models() { return models_; }
  ProjectStore& projects() { return projects_; }
  AgentStore& agents() { return agents_; }
  TrainingStore& training() { return training_; }
  WorkSessionStore& work_sessions() { return *work_sessions_; }
  std::ostream& out() { return out_; }
  // The executor of the server's io_context, for work that outlives a request (set by the server).
  void set_executor(boost::asio::any_io_executor executor) { executor_ = std::move(executor); }
  const boost::asio::any_io_executor& executor() const { return executor_; }

  // Back to the seed: data, mails, faults, clock, scenario, runs, flows, models,
  // projects, agents and training rounds.
  void reset(Seed seed);

 private:
  Response dispatch(Request& request);
  // The guard, the route and its access checks; nullptr for an interface file.
  // Throws the refusal as a Problem.
  const Route* admit(Request& request);
  void authenticate(Request& request);
  void choose_workspace(Request& request);
  Response serve_interface(const Request& request);

  Options options_;
  std::ostream& out_;
  std::unique_ptr<Database> db_;
  Clock clock_;
  std::unique_ptr<TokenSigner> signer_;
  std::string code_key_;
  Outbox outbox_;
  WindowLimiter code_requests_by_address_{kCodeRequestsPerAddress, kCodeRequestWindowMs};
  WindowLimiter code_requests_by_client_{kCodeRequestsPerClient, kCodeRequestWindowMs};
  FaultTable faults_;
  StatusScenario scenario_;
  AssistantControls assistant_;
  RunStore runs_;
  RunControls run_controls_;
  RunFeeds run_feeds_;
  FlowStore flows_;
  ModelStore models_;
  ProjectStore projects_;
  AgentStore agents_;
  TrainingStore training_;
  std::unique_ptr<WorkSessionStore> work_sessions_;
  Router router_;
  HostRules host_rules_;
  boost::asio::any_io_executor executor_;
};

}  // namespace halcyr
