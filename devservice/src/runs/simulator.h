#pragma once
// The run simulator: a run's plan becomes a script of beats, one per event,
// played on the service clock. Pure: every change happens in advance(),
// decide(), cancel() and force_status() with the time given, so tests step it
// with a table of times.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "../clock.h"

namespace halcyr {

struct StagePlan {
  std::string action;        // trace action ("flow:n2" for flow nodes)
  std::string label;         // display name
  std::string agent;         // routed_to slug
  std::optional<std::string> model;
  std::string brief;
  std::optional<std::string> gate;  // risk class when the stage waits for an approval
  bool fails = false;               // the stage fails (its brief asks for "#fail")
};

struct RunPlan {
  std::string task;
  std::vector<StagePlan> stages;
};

struct RunEvent {
  std::int64_t id;  // 1, 2, 3, ... within the run
  std::string type;
  nlohmann::json data;
};

struct TraceRow {
  std::string status = "queued";
  std::optional<double> latency_ms;
  std::optional<double> tokens;
  TimeMs started_at = 0;
};

struct Artifact {
  std::string id, kind, label;
  std::optional<std::string> file;  // path within the run, may hold "/"
  std::optional<std::string> text;  // inline text
  std::string content;              // the file's bytes
  std::string stage;
};

struct ApprovalGate {
  std::string node_id, risk_class;
  std::vector<std::string> options;
};

// One scripted step of a run: an event, and what it changes.
struct Beat {
  enum class Kind { stage_start, gate, emit, artifact, stage_done, stage_fail, run_done } kind;
  std::size_t stage = 0;
  std::string type;  // for emit
  nlohmann::json data;
  std::size_t artifact = 0;  // index into the artifact templates
};

bool is_final_status(const std::string& status);
// Statuses in which the script keeps playing.
bool is_playing_status(const std::string& status);
const std::vector<std::string>& run_status_vocabulary();
std::vector<std::string> options_for_risk(const std::string& risk_class);

struct Run {
  std::string id;
  std::string workspace_id, sub;
  TimeMs created_at = 0;
  std::int64_t seq = 0;  // creation order in the service
  std::optional<std::string> flow_id;
  std::string flow_title;
  std::optional<std::string> project, epic;
  RunPlan plan;
  std::vector<Beat> script;
  std::size_t cursor = 0;  // next beat
  TimeMs next_at = 0;      // when the next beat plays

  std::string status = "pending";
  std::optional<std::string> current_node;
  std::optional<double> composite_score;
  std::vector<ApprovalGate> approvals;
  std::optional<std::string> error;
  std::vector<TraceRow> trace;
  std::vector<Artifact> artifacts;
  std::size_t expected_artifacts = 0;
  int step_done = 0;
  std::vector<RunEvent> events;
  std::vector<bool> gate_passed;
};

// A new run in status pending; its first beat plays `step_ms` after `now`.
Run make_run(std::string id, RunPlan plan, TimeMs now, std::int64_t step_ms);
// Plays every beat due at `now`; returns how many played.
std::size_t advance(Run& run, TimeMs now, std::int64_t step_ms);

enum class DecideResult { decided, not_waiting, bad_option };
// Decides the waiting approval at `node_id`. "reject" ends the run as
// completed_partial; any other offered option lets the stage run.
DecideResult decide(Run& run, const std::string& node_id, const std::string& decision,
                    const std::string& reason, TimeMs now, std::int64_t step_ms);
// False when the run is already final.
bool cancel(Run& run, const std::string& reason);
// Puts the run in `status` at once, with the lifecycle event that goes with it.
void force_status(Run& run, const std::string& status, const std::string& error, TimeMs now,
                  std::int64_t step_ms);

nlohmann::json record_json(const Run& run);
nlohmann::json summary_json(const Run& run);
nlohmann::json trace_json(const Run& run);
nlohmann::json artifacts_json(const Run& run);
std::string media_type_for_kind(const std::string& kind);

}  // namespace halcyr
