// Runs of flows and ad-hoc tasks: list, create (idempotent), record, trace,
// artifacts, approvals, cancel, delete and the event stream; and the run
// simulator's test controls.
#include <algorithm>
#include <cctype>

#include "../app.h"
#include "../crypto.h"
#include "../http/sse.h"
#include "../json_body.h"
#include "../problem.h"
#include "../routes/routes.h"
#include "plan.h"
#include "stream.h"

namespace halcyr {

namespace {

using json = nlohmann::json;

// Looks the run up by workspace and subject as well as id, so a run of another caller answers the
// same 404 as one that does not exist. It also advances the run to the current clock before
// returning it, so handlers that go through here read and change up-to-date state. The reference
// points into the app's store and is used only within the request.
Run& find_or_404(App& app, const Request& request) {
  const std::string& id = request.params.at("run_id");
  Run* run = app.runs().find(request.workspace_id, request.sub, id);
  if (!run) throw not_found("There is no run " + id + " in this workspace.");
  advance(*run, app.clock().now(), app.run_controls().step_ms);
  return *run;
}

// Treats "?epic=" like no epic at all, so callers never see an empty string.
std::optional<std::string> query_text(const Request& request, const char* name) {
  auto it = request.query.find(name);
  if (it == request.query.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

// Field types of a create body; the plan reads the fields afterwards.
void check_create_body(const json& body) {
  BodyFields fields(body);
  auto task = fields.text("task", false, 20000);
  auto flow_id = fields.text("flow_id", false, 200);
  // The results of this and the following calls are dropped on purpose: they only record type and
  // length failures, and plan_run or create() reads the values from the body again.
  fields.text("flow_title", false, 300);
  fields.text("epic", false, 200);
  fields.text("project", false, 200);
  fields.text("domain", false, 100);
  fields.text("model_id", false, 200);
  fields.text("agent_id", false, 200);
  fields.object("objective", false);
  fields.object("context_bundle", false);
  bool has_stages = false;
  // A null stages counts as absent, whereas any other value that is not a list is a failure.
  if (auto it = body.find("stages"); it != body.end() && !it->is_null()) {
    if (!it->is_array() || it->size() > 24) {
      fields.fail("stages", "must be a list of at most 24 stages");
    } else {
      has_stages = !it->empty();
      for (const auto& s : *it) {
        if (!s.is_object()) {
          fields.fail("stages", "every stage must be an object");
          // Stops at the first stage that is not an object, since the checks below look up named
          // fields; failures within object stages are collected instead.
          break;
        }
        for (const char* name : {"title", "agent_id", "model_id", "brief", "cap", "node_id"}) {
          auto f = s.find(name);
          if (f != s.end() && !f->is_null() && !f->is_string()) {
            fields.fail("stages", std::string("a stage's ") + name + " must be a string or null");
          }
        }
        auto gate = s.find("gate");
        if (gate != s.end() && !gate->is_null() && !gate->is_string() && !gate->is_boolean()) {
          fields.fail("stages", "a stage's gate must be a risk class, a boolean or null");
        }
      }
    }
  }
  // A whitespace-only task or an empty stages list does not count as something to run.
  if (!(task && !trim(*task).empty()) && !flow_id && !has_stages) {
    fields.fail_body("give a task, a flow_id or stages");
  }
  fields.finish();
}

// Creates a run at most once per idempotency key. The order matters: the key and body are checked
// first, then an earlier use of the key is answered, and only then is the flow looked up and a run
// built. A retry therefore gets its first run back without planning again, even if the flow has
// changed since.
Response create(App& app, Request& request) {
  const json body = read_json_object(request);
  const std::string key = trim(request.header("Idempotency-Key"));
  if (key.empty() || key.size() > 255) {
    throw bad_request("Send an Idempotency-Key header (1 to 255 characters) with every new run.");
  }
  check_create_body(body);
  const TimeMs now = app.clock().now();
  // dump() writes object keys in sorted order and without whitespace, so a retry that differs only
  // in key order or spacing still matches. A changed value does not, and gets the 422 below.
  const std::string fingerprint = body.dump();
  if (auto earlier = app.runs().key(request.workspace_id, request.sub, key, now)) {
    if (earlier->fingerprint != fingerprint) {
      throw Problem(422, "idempotency-key-reused", "Unprocessable Content",
                    "This Idempotency-Key was already used with a different body; send a new key "
                    "for a new run.");
    }
    Run* run = app.runs().find(request.workspace_id, request.sub, earlier->run_id);
    // A replay answers 200 where the first call answered 201. If the run can no longer be found,
    // for instance after a delete, the remembered id is still returned, with "pending" as its
    // status.
    return Response::json(200, {{"run_id", earlier->run_id}, {"status", run ? run->status : "pending"}});
  }

  std::optional<FlowRecord> flow;
  // The type is tested first because flow_id may be null, which get<std::string>() would throw on.
  // Indexing the const body is valid only when the key exists, and the test ensures that.
  const std::string flow_id = body.value("flow_id", json()).is_string() ? body["flow_id"].get<std::string>() : "";
  if (!flow_id.empty()) flow = app.flows().find(request.workspace_id, flow_id, now);
  const bool has_stages = body.contains("stages") && body["stages"].is_array() && !body["stages"].empty();
  // An unknown flow is an error only when the body has no stages, because plan_run can work from
  // the stages alone.
  if (!flow_id.empty() && !flow && !has_stages) {
    throw validation_failed({{json::array({"body", "flow_id"}), "there is no flow " + flow_id + " in this workspace"}});
  }
  PlannedRun planned = plan_run(body, flow);
  Run run = make_run("run_" + to_hex(random_bytes(8)), std::move(planned.plan), now,
                     app.run_controls().step_ms);
  // The owner fields are set before the run is stored, since every later lookup by a client goes
  // through this workspace and subject.
  run.workspace_id = request.workspace_id;
  run.sub = request.sub;
  run.flow_title = planned.title;
  // Keeps the id the client sent, even when the flow was not found and the stages came from the
  // body.
  if (!flow_id.empty()) run.flow_id = flow_id;
  if (auto p = body.find("project"); p != body.end() && p->is_string() && !p->get<std::string>().empty()) run.project = p->get<std::string>();
  if (auto e = body.find("epic"); e != body.end() && e->is_string() && !e->get<std::string>().empty()) run.epic = e->get<std::string>();
  // From here on only stored may be used, as run has been moved from.
  Run& stored = app.runs().add(std::move(run));
  // Remembered only after the run is stored, so a create that throws earlier leaves the key free
  // for another try.
  app.runs().remember_key(request.workspace_id, request.sub, key, {stored.id, fingerprint, now});
  Response r = Response::json(201, {{"run_id", stored.id}, {"status", stored.status}});
  r.set_header("Location", "/v1/runs/" + stored.id);
  return r;
}

// Answers one page of the caller's runs. The query is checked in full before any run is touched,
// and the page is built only after the runs have been advanced.
Response list(App& app, Request& request) {
  RunFilter filter{query_text(request, "flow_id"), query_text(request, "epic"), query_text(request, "project")};
  std::size_t limit = 50;
  if (auto text = query_text(request, "limit")) {
    // The length test keeps std::stoi from overflowing on a long digit string. Anything that is
    // not one to four digits becomes 0 and fails the range check, so "12345", "-5" and "ten" are
    // all refused, while "0200" reads as 200.
    const bool digits = text->size() <= 4 && std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    const int value = digits ? std::stoi(*text) : 0;
    if (value < 1 || value > 200) {
      throw validation_failed({{json::array({"query", "limit"}), "must be an integer from 1 to 200"}});
    }
    limit = static_cast<std::size_t>(value);
  }
  std::optional<std::int64_t> after;
  if (auto text = query_text(request, "after")) {
    auto parsed = parse_last_event_id(*text);
    // Shares its parser with the event stream's Last-Event-ID, but 0 is refused here, whereas
    // events() lets it through.
    if (!parsed || *parsed == 0) throw bad_request("after is not a cursor of this list.");
    after = *parsed;
  }
  // Advances all of the caller's runs, not just those on the page, because which runs land on it
  // is known only afterwards.
  for (Run* run : app.runs().all_of(request.workspace_id, request.sub)) {
    advance(*run, app.clock().now(), app.run_controls().step_ms);
  }
  RunPage page = app.runs().list(request.workspace_id, request.sub, filter, limit, after);
  json runs = json::array();
  for (const Run* run : page.runs) runs.push_back(summary_json(*run));
  return Response::json(200, {{"runs", runs}, {"next_cursor", page.next_cursor}});
}

// Makes a name that fits inside the quoted Content-Disposition value: quotes, line breaks and
// other special characters become underscores. "docs/my plan.md" gives "my_plan.md", and a path
// ending in a slash gives "artifact".
std::string download_name(const std::string& path) {
  // With no slash rfind() gives npos, and npos + 1 wraps to 0, which keeps the whole path.
  std::string name = path.substr(path.rfind('/') + 1);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
  }
  return name.empty() ? "artifact" : name;
}

Response artifact_file(App& app, Request& request) {
  Run& run = find_or_404(app, request);
  const std::string& file = request.params.at("file");
  auto it = std::find_if(run.artifacts.begin(), run.artifacts.end(),
                         [&](const Artifact& a) { return a.file && *a.file == file; });
  if (it == run.artifacts.end()) throw not_found("The run has no artifact file " + file + ".");
  Response r;
  r.status = 200;
  r.content_type = media_type_for_kind(it->kind);
  r.body = it->content;
  // Model-written files: never run as a page of this origin.
  r.set_header("Content-Security-Policy", "sandbox; default-src 'none'; style-src 'unsafe-inline'; img-src data:");
  r.set_header("X-Content-Type-Options", "nosniff");
  r.set_header("Content-Disposition", "attachment; filename=\"" + download_name(file) + "\"");
  return r;
}

// Settles a waiting approval. The body is checked before the run is looked up, so a malformed body
// is reported even for an unknown run. The lookup advances the run, which means decide() judges
// the gate as it stands now.
Response decide_route(App& app, Request& request) {
  const json body = read_json_object(request);
  BodyFields fields(body);
  auto decision = fields.text("decision", true, 100);
  auto reason = fields.text("reason", false, 2000);
  fields.finish();
  Run& run = find_or_404(app, request);
  const std::string& node = request.params.at("node_id");
  switch (decide(run, node, *decision, reason ? trim(*reason) : "", app.clock().now(),
                 app.run_controls().step_ms)) {
    case DecideResult::not_waiting:
      throw Problem(409, "no-approval-waiting", "Conflict",
                    "No approval waits at node " + node + " of run " + run.id + ".");
    case DecideResult::bad_option: {
      // Lists the options of the approvals at this node, so the client can see what would be
      // accepted; options a and b read "a, b".
      std::string offered;
      for (const auto& g : run.approvals) {
        if (g.node_id != node) continue;
        for (const auto& o : g.options) offered += (offered.empty() ? "" : ", ") + o;
      }
      throw validation_failed({{json::array({"body", "decision"}), "must be one of: " + offered}});
    }
    case DecideResult::decided:
      break;
  }
  return Response::json(200, {{"run_id", run.id}, {"status", run.status}});
}

Response cancel_route(App& app, Request& request) {
  const json body = read_json_object(request, true);
  BodyFields fields(body);
  auto reason = fields.text("reason", false, 2000);
  fields.finish();
  Run& run = find_or_404(app, request);
  // A missing reason and a blank one both get the fixed text, so the run is never cancelled with
  // an empty reason.
  const std::string why = reason && !trim(*reason).empty() ? trim(*reason) : "Cancelled by operator";
  // A false result means the run has already ended; its status goes into the 409 so the client
  // learns how.
  if (!cancel(run, why)) {
    throw Problem(409, "run-final", "Conflict", "The run is already " + run.status + ".");
  }
  return Response::json(200, {{"run_id", run.id}, {"status", run.status}});
}

// Opens the event stream. An unknown run or a bad Last-Event-ID is refused here, while an ordinary
// error answer is still possible. The feed is given the run's id and owner rather than the Run
// itself, plus the event id to resume after.
Response events(App& app, Request& request) {
  Run& run = find_or_404(app, request);
  const auto after = parse_last_event_id(request.header("Last-Event-ID"));
  if (!after) throw bad_request("Last-Event-ID must be the decimal id of an event.");
  Response r;
  r.status = 200;
  r.content_type = "text/event-stream; charset=utf-8";
  r.stream = std::make_shared<RunEventFeed>(app, request.workspace_id, request.sub, run.id, *after);
  return r;
}

// Shows the controls under the same names that set_controls accepts, with null for a
// drop_after_events that is not set.
json controls_json(const RunControls& c) {
  return {{"step_ms", c.step_ms},
          {"keepalive_ms", c.keepalive_ms},
          {"drop_after_events", c.drop_after_events ? json(*c.drop_after_events) : json(nullptr)},
          {"split", c.split},
          {"repeat_ids", c.repeat_ids},
          {"noise", c.noise},
          {"buffer_limit_bytes", c.buffer_limit_bytes}};
}

// Changes only the controls named in the body. All fields are read and finish() is passed before
// the first assignment, so a body with one bad value changes nothing. The controls belong to the
// app, so a new step_ms is also passed to advance() for runs created earlier.
Response set_controls(App& app, Request& request) {
  const json body = read_json_object(request);
  BodyFields fields(body);
  auto step = fields.integer("step_ms", false, 1, 600000);
  auto keepalive = fields.integer("keepalive_ms", false, 10, 600000);
  std::optional<std::int64_t> drop_after;
  // Three cases need telling apart: no field keeps the current setting, null clears it, and a
  // number from 1 to 1000000 replaces it. An optional alone could not separate the first two.
  const bool drop_given = body.contains("drop_after_events");
  if (drop_given && !body["drop_after_events"].is_null()) {
    drop_after = fields.integer("drop_after_events", true, 1, 1000000);
  }
  auto split = fields.boolean("split", false);
  auto repeat = fields.boolean("repeat_ids", false);
  auto noise = fields.boolean("noise", false);
  auto limit = fields.integer("buffer_limit_bytes", false, 1024, 64LL * 1024 * 1024);
  fields.finish();
  RunControls& c = app.run_controls();
  if (step) c.step_ms = *step;
  if (keepalive) c.keepalive_ms = *keepalive;
  // The narrowing to int cannot lose anything, because the value was limited to 1000000 above.
  if (drop_given) c.drop_after_events = drop_after ? std::optional<int>(static_cast<int>(*drop_after)) : std::nullopt;
  if (split) c.split = *split;
  if (repeat) c.repeat_ids = *repeat;
  if (noise) c.noise = *noise;
  if (limit) c.buffer_limit_bytes = static_cast<std::size_t>(*limit);
  return Response::json(200, controls_json(c));
}

// For the test controls, which carry no owner: it finds a run of any workspace. Unlike find_or_404
// it does not advance the run, so a caller that needs current state must do that itself.
Run& any_run_or_404(App& app, const Request& request) {
  const std::string& id = request.params.at("run_id");
  Run* run = app.runs().find_any(id);
  if (!run) throw not_found("There is no run " + id + ".");
  return *run;
}

}  // namespace

// The handlers hold app by reference, so it has to outlive the router. Routes with
// Access::workspace reach runs through the caller's workspace and subject, while the "/_dev" ones
// use Access::test_control and act on any run.
void add_run_routes(Router& router, App& app) {
  router.add("GET", "/v1/runs", Access::workspace, [&app](Request& r) { return list(app, r); });
  router.add("POST", "/v1/runs", Access::workspace, [&app](Request& r) { return create(app, r); });
  router.add("GET", "/v1/runs/{run_id}", Access::workspace,
             [&app](Request& r) { return Response::json(200, record_json(find_or_404(app, r))); });
  router.add("DELETE", "/v1/runs/{run_id}", Access::workspace, [&app](Request& r) {
    // Deletes without advancing the run first, as its state no longer matters. A second delete of
    // the same id gets the 404.
    if (!app.runs().remove(r.workspace_id, r.sub, r.params.at("run_id"))) {
      throw not_found("There is no run " + r.params.at("run_id") + " in this workspace.");
    }
    return Response::no_content();
  });
  router.add("GET", "/v1/runs/{run_id}/trace", Access::workspace,
             [&app](Request& r) { return Response::json(200, trace_json(find_or_404(app, r))); });
  router.add("GET", "/v1/runs/{run_id}/artifacts", Access::workspace,
             [&app](Request& r) { return Response::json(200, artifacts_json(find_or_404(app, r))); });
  router.add("GET", "/v1/runs/{run_id}/artifacts/{file}", Access::workspace,
             [&app](Request& r) { return artifact_file(app, r); });
  router.add("POST", "/v1/runs/{run_id}/approvals/{node_id}", Access::workspace,
             [&app](Request& r) { return decide_route(app, r); });
  router.add("POST", "/v1/runs/{run_id}/cancel", Access::workspace,
             [&app](Request& r) { return cancel_route(app, r); });
  router.add("GET", "/v1/runs/{run_id}/events", Access::workspace,
             [&app](Request& r) { return events(app, r); });

  router.add("GET", "/_dev/runs", Access::test_control,
             [&app](Request&) { return Response::json(200, controls_json(app.run_controls())); });
  router.add("POST", "/_dev/runs", Access::test_control,
             [&app](Request& r) { return set_controls(app, r); });
  router.add("POST", "/_dev/runs/{run_id}/drop", Access::test_control, [&app](Request& r) {
    // Called only for its 404; the drop itself works from the id.
    any_run_or_404(app, r);
    return Response::json(200, {{"dropped", app.run_feeds().drop(r.params.at("run_id"))}});
  });
  router.add("POST", "/_dev/runs/{run_id}/status", Access::test_control, [&app](Request& r) {
    const json body = read_json_object(r);
    BodyFields fields(body);
    auto status = fields.text("status", true, 64);
    auto error = fields.text("error", false, 2000);
    const auto& vocabulary = run_status_vocabulary();
    // Unknown statuses are refused here, before the run is looked up, so force_status() only gets
    // a word from the vocabulary.
    if (status && std::find(vocabulary.begin(), vocabulary.end(), *status) == vocabulary.end()) {
      fields.fail("status", "is not a run status");
    }
    fields.finish();
    Run& run = any_run_or_404(app, r);
    // Played up to now first, so the forced status is applied on top of whatever was already due.
    advance(run, app.clock().now(), app.run_controls().step_ms);
    force_status(run, *status, error.value_or(""), app.clock().now(), app.run_controls().step_ms);
    return Response::json(200, {{"run_id", run.id}, {"status", run.status}});
  });
}

}  // namespace halcyr
