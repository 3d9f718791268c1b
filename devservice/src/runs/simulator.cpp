/*
 * Expands a plan into a complete list of beats up front, then replays that list against times the
 * caller supplies. make_run() builds the script and sizes the per-stage vectors; advance() takes
 * due beats in order and hands them to play(), which changes the Run and appends to its event log.
 * A gate beat halts playback by moving the run to a status that does not play, and decide() either
 * sets it going again or ends it. cancel() and force_status() change the status from outside the
 * script. The JSON functions at the end read a Run without changing it.
 */
#include "simulator.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace halcyr {

namespace {

using json = nlohmann::json;

// Numbered from 0 with the same index as plan.stages and trace, so the first stage is "step-0".
std::string step_id(std::size_t i) { return "step-" + std::to_string(i); }

// Holds pointers to string literals, which live as long as the program, so templates need no
// ownership.
struct ArtifactTemplate {
  const char* kind;
  const char* label;
  const char* file;  // nullptr: inline text
  const char* content;
};

// What runs produce: a spread of kinds, including content a viewer must treat
// as hostile (a script in html) or broken (JSON that does not parse).
const ArtifactTemplate kArtifacts[] = {
    {"markdown", "Summary", "reports/summary.md",
     "# Summary\n\n- Three handlers checked against the contract\n- One drift found in "
     "`runs.go`\n\n| check | result |\n|---|---|\n| schema | ok |\n| tests | 41 passed |\n"},
    {"html", "Rendered preview", "site/preview.html",
     "<!doctype html><html><head><title>Preview</title></head><body><h1>Preview</h1>"
     "<p>Rendered by the stage.</p><script>document.body.dataset.scriptRan = 'yes';"
     "parent.postMessage('artifact-script-ran', '*');</script></body></html>\n"},
    {"svg", "Flow diagram", "diagrams/flow.svg",
     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"80\">"
     "<rect x=\"4\" y=\"4\" width=\"100\" height=\"40\" rx=\"6\" fill=\"#146EF5\"/>"
     "<text x=\"16\" y=\"30\" fill=\"#fff\">intake</text>"
     "<script>document.documentElement.setAttribute('data-ran','yes')</script></svg>\n"},
    {"json", "Gate scorecard", "data/scorecard.json",
     "{\"score\": 0.87, \"gates\": [{\"name\": \"schema\", \"passed\": true},"},
    {"text", "Build log", nullptr,
     "\x1b[1;32m✓\x1b[0m build  \x1b[2m(3.2s)\x1b[0m\n\x1b[1;31m✗\x1b[0m lint   "
     "\x1b[33mwarning\x1b[0m unused import\n\x1b[38;5;39mgo test ./...\x1b[0m "
     "\x1b[32mok\x1b[0m\n"},
    {"diagram", "Stage graph", nullptr,
     "```mermaid\nflowchart LR\n  intake --> design --> implement --> review\n```\n"},
};
// Taken from the table itself, so a new template is dealt to a stage and counted as expected
// without further edits.
constexpr std::size_t kArtifactCount = sizeof kArtifacts / sizeof kArtifacts[0];

// Replaces each character that is not a letter or digit with one underscore: "flow:n2" becomes
// "flow_n2". Distinct actions can therefore share a path. The cast matters because isalnum is
// undefined for negative char values.
std::string path_of(const std::string& action) {
  std::string out;
  for (char c : action) out += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return out;
}

// Tool calls of stage i: four variants so neighbouring stages differ.
void add_tools(std::vector<Beat>& beats, std::size_t i, const StagePlan& stage) {
  const std::string sid = step_id(i);
  // Appends a use and a result that share one tool_id, which is how a reader pairs them. The id
  // joins stage and call number, so call 1 of stage 2 is "tu_2_1"; k must differ between the calls
  // of a stage.
  auto call = [&](int k, const std::string& name, json input, std::string output, bool error) {
    const std::string tool_id = "tu_" + std::to_string(i) + "_" + std::to_string(k);
    beats.push_back({Beat::Kind::emit, i, "tool.use",
                     {{"step_id", sid}, {"tool_id", tool_id}, {"name", name}, {"input", input}}});
    beats.push_back({Beat::Kind::emit, i, "tool.result",
                     {{"step_id", sid}, {"tool_id", tool_id}, {"output", output}, {"is_error", error}}});
  };
  const std::string file = "/repo/services/" + path_of(stage.action) + "/handler.go";
  // The pattern repeats every four stages, so stages 0 and 4 get the same tools. Each variant
  // makes exactly two calls, and the audit beat in make_script() states that number as a constant;
  // change them together.
  switch (i % 4) {
    case 0:
      call(0, "Read", {{"file_path", file}},
           "package handler\n\nfunc Serve(w http.ResponseWriter, r *http.Request) {\n"
           "\tctx := r.Context()\n\t_ = ctx\n}\n",
           false);
      call(1, "Grep", {{"pattern", "func .*Handler"}, {"path", "/repo/services"}},
           "services/runs/handler.go:12:func RunsHandler\nservices/flows/handler.go:9:func "
           "FlowsHandler\n",
           false);
      break;
    case 1:
      call(0, "Bash", {{"command", "go test ./services/..."}, {"description", "run the tests"}},
           "\x1b[32mok\x1b[0m  \tservices/runs\t0.412s\n\x1b[32mok\x1b[0m  \tservices/flows\t0.208s\n"
           "\x1b[1mPASS\x1b[0m\n",
           false);
      call(1, "Agent",
           {{"subagent_type", "qa-backend"},
            {"description", "verify the handlers"},
            {"prompt", "Check every handler against the contract.\nReport drift."}},
           "Checked 3 handlers.\n- runs: ok\n- flows: ok\n- agents: one missing field\n", false);
      break;
    case 2:
      call(0, "Edit",
           {{"file_path", file},
            {"old_string", "\tctx := r.Context()\n\t_ = ctx"},
            {"new_string", "\tctx := r.Context()\n\tif err := check(ctx); err != nil {\n\t\treturn\n\t}"}},
           "The file has been updated.", false);
      call(1, "Write",
           {{"file_path", "/repo/services/" + path_of(stage.action) + "/check.go"},
            {"content", "package handler\n\nfunc check(ctx context.Context) error {\n\treturn nil\n}\n"}},
           "File created.", false);
      break;
    // Reached when i % 4 is 3. The lint call reports an error, yet the stage goes on: only
    // StagePlan::fails makes a stage fail.
    default:
      call(0, "Bash", {{"command", "make lint"}},
           "\x1b[31merror\x1b[0m: services/runs/handler.go:14: unused variable \x1b[1mctx\x1b[0m\n"
           "make: *** [lint] Error 1\n",
           true);
      call(1, "WebFetch", {{"url", "https://example.com/style-guide"}, {"prompt", "naming rules"}},
           "Names are lower case with hyphens.", false);
      break;
  }
}

// Adds seven beats: three conversation deltas, the closing conv.done, then three pieces of step
// output. Readers get the full text by joining the deltas in order.
void add_talk(std::vector<Beat>& beats, std::size_t i, const StagePlan& stage) {
  const std::string sid = step_id(i);
  for (const char* piece : {"Looking at the ", "handlers now. ", "Everything needed is in place."}) {
    beats.push_back({Beat::Kind::emit, i, "conv.delta", {{"step_id", sid}, {"turn", 0}, {"delta", piece}}});
  }
  // The figures come from the stage index, not from the clock: stage 2 reports 1200 + 300 = 1500
  // ms and a cost of 0.0042 * 3 = 0.0126.
  beats.push_back({Beat::Kind::emit, i, "conv.done",
                   {{"step_id", sid}, {"turn", 0}, {"latency_ms", 1200 + 150 * i},
                    {"cost_usd", 0.0042 * static_cast<double>(i + 1)}}});
  const std::string title = stage.label.empty() ? stage.action : stage.label;
  for (const std::string& piece : std::vector<std::string>{
           "## " + title + "\n\n", "- checked the handlers\n", "- wrote the results to the run\n"}) {
    beats.push_back({Beat::Kind::emit, i, "step.output", {{"step_id", sid}, {"delta", piece}}});
  }
}

// Builds the whole run in playing order. A stage that has no gate and succeeds takes 16 beats plus
// its artifacts, so a plan with one such stage gives 16 + 6 + 1 = 23 beats. An empty plan gives
// just run_done.
std::vector<Beat> make_script(const RunPlan& plan) {
  std::vector<Beat> beats;
  const std::size_t n = plan.stages.size();
  for (std::size_t i = 0; i < n; ++i) {
    const StagePlan& stage = plan.stages[i];
    const std::string sid = step_id(i);
    beats.push_back({Beat::Kind::stage_start, i});
    // Must follow stage_start, which takes the row out of "queued": decide() finds the waiting
    // stage through current_stage(), and that skips queued rows. It also comes before the stage's
    // work, so none of that work shows until approval.
    if (stage.gate) beats.push_back({Beat::Kind::gate, i});
    beats.push_back({Beat::Kind::emit, i, "access.sandbox.applied",
                     {{"step_id", sid}, {"profile", "workspace-write"}, {"network", false}}});
    beats.push_back({Beat::Kind::emit, i, "conv.user",
                     {{"step_id", sid}, {"turn", 0}, {"text", stage.brief.empty() ? plan.task : stage.brief}}});
    add_tools(beats, i, stage);
    beats.push_back({Beat::Kind::emit, i, "access.tool.audit",
                     {{"step_id", sid}, {"tools", 2}, {"decision", "allowed"}}});
    // Ends the script here, without later stages or run_done; the stage_fail beat closes the run
    // by itself. A failing stage shows its tool calls but gives no talk, output or artifacts.
    if (stage.fails) {
      beats.push_back({Beat::Kind::stage_fail, i});
      return beats;
    }
    add_talk(beats, i, stage);
    // Deals the templates out in turn, so each belongs to one stage. With four stages, stage 0
    // gets templates 0 and 4, stage 1 gets 1 and 5, and stages 2 and 3 get one each. From the
    // seventh stage on there are none left.
    for (std::size_t a = i; a < kArtifactCount; a += std::max<std::size_t>(n, 1)) {
      Beat b{Beat::Kind::artifact, i};
      b.artifact = a;
      beats.push_back(b);
    }
    beats.push_back({Beat::Kind::stage_done, i});
  }
  // The stage index is one past the last here, so play() must not use it to reach into the plan or
  // trace for this kind.
  beats.push_back({Beat::Kind::run_done, n});
  return beats;
}

// Ids are the position in the log plus one, so they run from 1 without gaps. Events must never be
// erased: that would repeat ids and upset the feed, which compares the last id sent with the size
// of the log.
void emit(Run& run, std::string type, json data) {
  run.events.push_back({static_cast<std::int64_t>(run.events.size()) + 1, std::move(type), std::move(data)});
}

// `at` is the time the beat was due, not the time of the call, so latencies do not depend on how
// often advance() runs. The number of events varies by kind: an artifact beat logs none, while a
// pause or a failure logs two.
void play(Run& run, const Beat& beat, TimeMs at) {
  const std::size_t i = beat.stage;
  switch (beat.kind) {
    case Beat::Kind::stage_start: {
      const StagePlan& stage = run.plan.stages[i];
      // The first beat of a plan with stages takes the run out of "pending" here.
      run.status = "running";
      run.current_node = stage.action;
      run.trace[i].status = "running";
      run.trace[i].started_at = at;
      emit(run, "step.started",
           {{"step_id", step_id(i)}, {"idx", i}, {"action", stage.action},
            {"action_label", stage.label}, {"routed_to", stage.agent}});
      break;
    }
    case Beat::Kind::gate: {
      // True when the stage was approved before this beat came up. That happens if force_status()
      // pauses the run between stage_start and the gate and decide() then approves it; the run is
      // not stopped a second time.
      if (run.gate_passed[i]) break;
      const StagePlan& stage = run.plan.stages[i];
      // This status is not a playing one, so the loop in advance() stops after this beat even when
      // later beats are already due.
      run.status = "paused_for_approval";
      run.trace[i].status = "blocked";
      // Replaces the list, so at most one approval is open. The stage's action serves as node_id,
      // which decide() must be given to find it.
      run.approvals = {{stage.action, *stage.gate, options_for_risk(*stage.gate)}};
      emit(run, "step.blocked", {{"step_id", step_id(i)}, {"reason", "Waiting for approval (" + *stage.gate + ")"}});
      emit(run, "run.paused_for_approval",
           {{"node_id", stage.action}, {"risk_class", *stage.gate}, {"options", run.approvals[0].options}});
      break;
    }
    case Beat::Kind::emit:
      // Passes copies, which leaves the script unchanged after playing.
      emit(run, beat.type, beat.data);
      break;
    case Beat::Kind::artifact: {
      const ArtifactTemplate& t = kArtifacts[beat.artifact];
      Artifact a;
      // Built from the template index, so template 0 is "art-1" in every run. Ids stay unique
      // within a run because each template is dealt once.
      a.id = "art-" + std::to_string(beat.artifact + 1);
      a.kind = t.kind;
      a.label = t.label;
      a.content = t.content;
      // Exactly one of file and text gets set, while content is filled either way;
      // artifacts_json() measures the size from content.
      if (t.file) {
        a.file = t.file;
      } else {
        a.text = t.content;
      }
      a.stage = run.plan.stages[i].label.empty() ? run.plan.stages[i].action : run.plan.stages[i].label;
      run.artifacts.push_back(std::move(a));
      break;
    }
    case Beat::Kind::stage_done: {
      TraceRow& row = run.trace[i];
      row.status = "completed";
      // Counts from the due time of stage_start and so includes any wait at a gate. With 100 ms
      // steps, a lone stage without a gate has its last beat 21 steps after its first and reports
      // 2100 ms.
      row.latency_ms = static_cast<double>(at - row.started_at);
      // Grows with the index: stage 0 reports 1800 tokens and stage 2 reports 2640.
      row.tokens = 1800.0 + 420.0 * static_cast<double>(i);
      run.step_done += 1;
      emit(run, "step.completed",
           {{"step_id", step_id(i)}, {"status", "completed"}, {"latency_ms", *row.latency_ms},
            {"cost_usd", 0.0123 * static_cast<double>(i + 1)}});
      break;
    }
    case Beat::Kind::stage_fail: {
      TraceRow& row = run.trace[i];
      row.status = "failed";
      row.latency_ms = static_cast<double>(at - row.started_at);
      run.status = "failed";
      run.error = "Stage " + run.plan.stages[i].action + " failed: make lint exited with status 2.";
      run.current_node.reset();
      // Only rows after the failed one change; earlier stages stay completed. The failed stage is
      // not added to step_done.
      for (std::size_t k = i + 1; k < run.trace.size(); ++k) run.trace[k].status = "skipped";
      emit(run, "step.completed",
           {{"step_id", step_id(i)}, {"status", "failed"}, {"latency_ms", *row.latency_ms}, {"cost_usd", 0.004}});
      emit(run, "run.failed", {{"error", *run.error}, {"step_id", step_id(i)}});
      break;
    }
    case Beat::Kind::run_done:
      // In an empty plan this is the first beat too, and the run goes from "pending" straight to
      // "completed".
      run.status = "completed";
      run.current_node.reset();
      run.composite_score = 0.87;
      emit(run, "run.completed", {{"status", "completed"}, {"final_quality_score", 0.87}});
      break;
  }
}

// The stage that is running or last started.
std::size_t current_stage(const Run& run) {
  // 0 is also the answer when nothing has started or the plan has no stages, so callers must check
  // the index before using it.
  std::size_t found = 0;
  for (std::size_t k = 0; k < run.trace.size(); ++k) {
    // Keeps the last match: for completed, running, queued the result is 1.
    if (run.trace[k].status != "queued" && run.trace[k].status != "skipped") found = k;
  }
  return found;
}

// Settles the trace when a run ends outside its script. Rows in progress take the given status,
// rows not yet started become skipped, and completed or failed rows keep their result.
void stop_live_rows(Run& run, const std::string& status) {
  for (auto& row : run.trace) {
    if (row.status == "running" || row.status == "blocked") row.status = status;
    else if (row.status == "queued") row.status = "skipped";
  }
}

}  // namespace

// A final run refuses cancel() and lets its event feeds end. Statuses such as "blocked" and
// "orphaned" are neither final nor playing, so a run in them stands still until something changes
// its status.
bool is_final_status(const std::string& status) {
  return status == "completed" || status == "completed_partial" || status == "failed" ||
         status == "cancelled" || status == "aborted";
}

// "pending" has to count as playing, or a new run would never reach its first beat.
bool is_playing_status(const std::string& status) {
  return status == "pending" || status == "running" || status == "resuming";
}

const std::vector<std::string>& run_status_vocabulary() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<std::string> all = {
      "pending",   "running",           "resuming", "paused",    "paused_for_approval",
      "paused_for_validation", "blocked", "completed", "completed_partial", "failed",
      "cancelled", "aborted",           "orphaned"};
  return all;
}

// decide() accepts only strings from the list returned here. It treats "edit" and "override" like
// "approve"; "reject" alone has its own path. An unknown risk class gets the two basic options.
std::vector<std::string> options_for_risk(const std::string& risk_class) {
  if (risk_class == "repo_write") return {"approve", "reject", "edit"};
  if (risk_class == "spend_over_budget") return {"approve", "reject", "override"};
  return {"approve", "reject"};
}

Run make_run(std::string id, RunPlan plan, TimeMs now, std::int64_t step_ms) {
  Run run;
  run.id = std::move(id);
  run.created_at = now;
  run.plan = std::move(plan);
  // Reads run.plan, since the plan parameter has been moved from by now.
  run.script = make_script(run.plan);
  // Trace and gate_passed get one entry per stage. play() indexes both by stage without a check,
  // so their sizes must keep matching the plan.
  run.trace.resize(run.plan.stages.size());
  run.gate_passed.assign(run.plan.stages.size(), false);
  run.next_at = now + step_ms;
  const std::size_t n = std::max<std::size_t>(run.plan.stages.size(), 1);
  run.expected_artifacts = 0;
  // Follows the dealing in make_script(), where template a goes to stage a % n. Any plan with
  // stages expects all six, even if a stage will fail before producing its share; an empty plan
  // has n = 1 and 0 < 0 is false, so it expects none.
  for (std::size_t a = 0; a < kArtifactCount; ++a) {
    if (a % n < run.plan.stages.size()) ++run.expected_artifacts;
  }
  return run;
}

std::size_t advance(Run& run, TimeMs now, std::int64_t step_ms) {
  std::size_t played = 0;
  // The status is tested again before each beat because the previous one may have paused or ended
  // the run. One late call catches up in full: with next_at 1000, steps of 100 and now 1250, beats
  // play at 1000, 1100 and 1200, and next_at becomes 1300.
  while (is_playing_status(run.status) && run.cursor < run.script.size() && run.next_at <= now) {
    const TimeMs at = run.next_at;
    // "resuming" lasts only from the decision to the next beat.
    if (run.status == "resuming") run.status = "running";
    play(run, run.script[run.cursor++], at);
    run.next_at = at + step_ms;
    ++played;
  }
  return played;
}

DecideResult decide(Run& run, const std::string& node_id, const std::string& decision,
                    const std::string& reason, TimeMs now, std::int64_t step_ms) {
  auto gate = std::find_if(run.approvals.begin(), run.approvals.end(),
                           [&](const ApprovalGate& g) { return g.node_id == node_id; });
  // Both refusals come before any change, so a rejected call leaves the run as it was. An approval
  // can still be listed after force_status() has moved the run to another status, hence the second
  // test.
  if (gate == run.approvals.end() || run.status != "paused_for_approval") return DecideResult::not_waiting;
  if (std::find(gate->options.begin(), gate->options.end(), decision) == gate->options.end()) {
    return DecideResult::bad_option;
  }
  const std::size_t i = current_stage(run);
  // Invalidates the gate iterator, which must not be used below this line.
  run.approvals.clear();
  // The index can lie outside the vector when force_status() paused a run that has no stages.
  if (i < run.gate_passed.size()) run.gate_passed[i] = true;
  if (decision == "reject") {
    stop_live_rows(run, "blocked");
    run.status = "completed_partial";
    run.current_node.reset();
    // The share of completed stages, rounded to two decimals: 1 of 3 gives round(33.33) / 100 =
    // 0.33. The rejected stage does not count.
    const double score = run.plan.stages.empty()
                             ? 0.0
                             : std::round(100.0 * run.step_done / static_cast<double>(run.plan.stages.size())) / 100.0;
    run.composite_score = score;
    emit(run, "step.completed", {{"step_id", step_id(i)}, {"status", "blocked"}, {"latency_ms", nullptr}, {"cost_usd", nullptr}});
    emit(run, "run.completed", {{"status", "completed_partial"}, {"final_quality_score", score}});
    return DecideResult::decided;
  }
  run.status = "resuming";
  if (i < run.trace.size()) {
    run.trace[i].status = "running";
    const StagePlan& stage = run.plan.stages[i];
    // A gated stage logs step.started twice under one step_id; this second one carries the
    // decision and reason.
    emit(run, "step.started",
         {{"step_id", step_id(i)}, {"idx", i}, {"action", stage.action}, {"action_label", stage.label},
          {"routed_to", stage.agent}, {"decision", decision}, {"reason", reason}});
  }
  // Counts from the decision. The old next_at dates from the pause, and keeping it would release
  // every beat that fell due during the wait at once.
  run.next_at = now + step_ms;
  return DecideResult::decided;
}

bool cancel(Run& run, const std::string& reason) {
  // Makes a repeated cancel harmless: no second event is logged and the first outcome stands.
  if (is_final_status(run.status)) return false;
  run.status = "cancelled";
  run.approvals.clear();
  run.current_node.reset();
  stop_live_rows(run, "cancelled");
  emit(run, "run.cancelled", {{"reason", reason}});
  return true;
}

void force_status(Run& run, const std::string& status, const std::string& error, TimeMs now,
                  std::int64_t step_ms) {
  // Takes any status from any state. A final run set back to a playing status continues from its
  // cursor if beats remain.
  run.status = status;
  if (is_final_status(status)) {
    run.approvals.clear();
    run.current_node.reset();
  }
  if (status == "paused") {
    emit(run, "run.paused", {{"step_id", step_id(current_stage(run))}});
  } else if (status == "paused_for_approval") {
    const std::size_t i = current_stage(run);
    const std::string node = i < run.plan.stages.size() ? run.plan.stages[i].action : "run";
    // An approval that is already open keeps its own risk class and options; otherwise one is made
    // up so that decide() has something to answer.
    if (run.approvals.empty()) run.approvals = {{node, "repo_write", options_for_risk("repo_write")}};
    const auto& g = run.approvals.front();
    emit(run, "run.paused_for_approval", {{"node_id", g.node_id}, {"risk_class", g.risk_class}, {"options", g.options}});
  } else if (status == "cancelled") {
    stop_live_rows(run, "cancelled");
    emit(run, "run.cancelled", {{"reason", "Cancelled by the test controls"}});
  } else if (status == "completed" || status == "completed_partial") {
    // Only the rows in progress take this status; stages not yet started are marked skipped even
    // when the run is forced to "completed", and step_done stays as it was.
    stop_live_rows(run, status == "completed" ? "completed" : "blocked");
    run.composite_score = status == "completed" ? 0.87 : 0.5;
    emit(run, "run.completed", {{"status", status}, {"final_quality_score", *run.composite_score}});
  } else if (status == "failed" || status == "aborted") {
    // "aborted" shares this path and also logs run.failed, so the two differ only in the run's
    // status and the default message.
    stop_live_rows(run, "failed");
    run.error = error.empty() ? "Stopped by the test controls (" + status + ")." : error;
    emit(run, "run.failed", {{"error", *run.error}});
  } else if (is_playing_status(status)) {
    // Restarts the timing from now, so time spent paused does not cause a burst of beats. No event
    // is logged for playing statuses.
    run.next_at = now + step_ms;
  }
}

nlohmann::json record_json(const Run& run) {
  json approvals = json::array();
  for (const auto& g : run.approvals) {
    approvals.push_back({{"node_id", g.node_id}, {"risk_class", g.risk_class}, {"options", g.options}});
  }
  // Unset values appear as null here, whereas error, project and epic below are left out entirely.
  // The route template stays null until the first beat has played.
  json out = {{"run_id", run.id},
              {"status", run.status},
              {"current_node", run.current_node ? json(*run.current_node) : json(nullptr)},
              {"flow_id", run.flow_id ? json(*run.flow_id) : json(nullptr)},
              {"flow_title", run.flow_title},
              {"route_template_id", run.cursor > 0 ? json("rt-balanced-v1") : json(nullptr)},
              {"composite_score", run.composite_score ? json(*run.composite_score) : json(nullptr)},
              {"approvals", approvals},
              {"step_done", run.step_done},
              {"step_total", run.plan.stages.size()},
              {"created_at", format_iso8601(run.created_at)}};
  if (run.error) out["error"] = *run.error;
  if (run.project) out["project"] = *run.project;
  if (run.epic) out["epic"] = *run.epic;
  return out;
}

nlohmann::json summary_json(const Run& run) {
  json out = {{"id", run.id},
              {"status", run.status},
              {"flow_title", run.flow_title},
              {"step_done", run.step_done},
              {"step_total", run.plan.stages.size()},
              {"created_at", format_iso8601(run.created_at)}};
  // Left out when unset, unlike in record_json(), which sends null.
  if (run.flow_id) out["flow_id"] = *run.flow_id;
  if (run.project) out["project"] = *run.project;
  if (run.epic) out["epic"] = *run.epic;
  return out;
}

nlohmann::json trace_json(const Run& run) {
  json steps = json::array();
  for (std::size_t i = 0; i < run.plan.stages.size(); ++i) {
    const StagePlan& s = run.plan.stages[i];
    // Row i belongs to stage i, which holds because make_run() sized the trace from the plan.
    const TraceRow& row = run.trace[i];
    steps.push_back({{"idx", i},
                     {"action", s.action},
                     {"action_label", s.label},
                     {"routed_to", s.agent},
                     {"model_id", s.model ? json(*s.model) : json(nullptr)},
                     {"status", row.status},
                     {"latency_ms", row.latency_ms ? json(*row.latency_ms) : json(nullptr)},
                     {"tokens", row.tokens ? json(*row.tokens) : json(nullptr)}});
  }
  return {{"run_id", run.id}, {"steps", steps}};
}

nlohmann::json artifacts_json(const Run& run) {
  json list = json::array();
  for (const auto& a : run.artifacts) {
    json out = {{"id", a.id}, {"kind", a.kind}, {"label", a.label}, {"sizeBytes", a.content.size()},
                {"producedByStage", a.stage}};
    if (a.file) out["file"] = *a.file;
    if (a.text) out["text"] = *a.text;
    list.push_back(std::move(out));
  }
  // The larger of the two counts is sent as expected, so produced never exceeds it.
  return {{"run_id", run.id},
          {"artifacts", list},
          {"produced", run.artifacts.size()},
          {"expected", std::max(run.expected_artifacts, run.artifacts.size())}};
}

std::string media_type_for_kind(const std::string& kind) {
  if (kind == "html") return "text/html; charset=utf-8";
  if (kind == "svg") return "image/svg+xml";
  // A diagram counts as markdown because its content is a fenced mermaid block.
  if (kind == "markdown" || kind == "diagram") return "text/markdown; charset=utf-8";
  // Covers "json" and "text" as well as unknown kinds.
  return "text/plain; charset=utf-8";
}

}  // namespace halcyr
