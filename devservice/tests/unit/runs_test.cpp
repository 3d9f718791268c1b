// The run simulator's stepping, decisions and forced statuses, and the plan
// a create body becomes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "runs/plan.h"
#include "runs/simulator.h"

namespace halcyr {
namespace {

using nlohmann::json;

constexpr std::int64_t kStep = 100;

// A start index lets a test look at just the newest events, as the gate test does with the last
// two.
std::vector<std::string> types_of(const halcyr::Run& run, std::size_t from = 0) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < run.events.size(); ++i) out.push_back(run.events[i].type);
  return out;
}

// The default body names no stages, so the run gets the default four-stage plan. It is created at
// time 0 with kStep between beats, which makes the first step due at 100.
halcyr::Run task_run(const json& body = {{"task", "check"}}) {
  return make_run("run_1", plan_run(body, std::nullopt).plan, 0, kStep);
}

TEST(RunSimulator, StepsPlayOnlyWhenDueAndIdsGrowByOne) {
  halcyr::Run run = task_run({{"task", "t"}, {"stages", {{{"title", "One"}}, {{"title", "Two"}}}}});
  struct Tick {
    TimeMs at;
    std::string status;
    std::size_t events;
  };
  // The ticks are applied in turn to one run, so each count includes the events before it. The
  // last count is read from the script before anything has played, so it relies on the script
  // being complete from the start.
  const Tick ticks[] = {
      {0, "pending", 0},     // created: nothing is due yet
      {99, "pending", 0},
      {100, "running", 1},   // step.started of the first stage
      {250, "running", 2},   // one more beat at 200, none at 250
      {100000, "completed", run.script.size() - run.expected_artifacts},  // artifacts are no events
  };
  for (const auto& t : ticks) {
    // One call plays everything that has become due: the jump from 250 to 100000 runs the rest of
    // the script at once.
    advance(run, t.at, kStep);
    EXPECT_EQ(run.status, t.status) << t.at;
    EXPECT_EQ(run.events.size(), t.events) << t.at;
  }
  // Ids start at 1 and have no gaps, so an id is always the event's index plus one.
  for (std::size_t i = 0; i < run.events.size(); ++i) EXPECT_EQ(run.events[i].id, static_cast<std::int64_t>(i + 1));
  EXPECT_EQ(run.events[0].data["step_id"], "step-0");
  EXPECT_EQ(run.events[0].data["action"], "one");
  EXPECT_EQ(run.events.back().type, "run.completed");
  EXPECT_EQ(run.step_done, 2);
  EXPECT_FALSE(run.current_node);
  EXPECT_EQ(run.trace[1].status, "completed");
  EXPECT_EQ(run.artifacts.size(), 6u);
  // Every tool call has its result, and every stage says something and writes output.
  const auto types = types_of(run);
  EXPECT_EQ(std::count(types.begin(), types.end(), "tool.use"), std::count(types.begin(), types.end(), "tool.result"));
  EXPECT_EQ(std::count(types.begin(), types.end(), "conv.done"), 2);
  EXPECT_EQ(std::count(types.begin(), types.end(), "step.completed"), 2);
  EXPECT_GT(std::count(types.begin(), types.end(), "step.output"), 0);
}

TEST(RunSimulator, AGateWaitsForItsDecisionWhateverTheClockSays) {
  halcyr::Run run = task_run();  // intake, spec, implement (repo_write gate), review
  advance(run, 1'000'000, kStep);
  ASSERT_EQ(run.status, "paused_for_approval");
  EXPECT_EQ(run.current_node, "implement");
  EXPECT_EQ(types_of(run, run.events.size() - 2), (std::vector<std::string>{"step.blocked", "run.paused_for_approval"}));
  const std::size_t paused_at = run.events.size();
  // More time passes with the gate still open, and not one event may be added.
  advance(run, 9'000'000, kStep);
  EXPECT_EQ(run.events.size(), paused_at);

  struct Decision {
    std::string node, decision;
    DecideResult want;
  };
  const Decision refused[] = {
      {"implement", "merge", DecideResult::bad_option},
      {"review", "approve", DecideResult::not_waiting},
  };
  // "merge" is not an option the gate offers, and "review" is a real stage but not the one
  // waiting. A refused decision leaves the run paused.
  for (const auto& d : refused) EXPECT_EQ(decide(run, d.node, d.decision, "", 9'000'000, kStep), d.want) << d.decision;
  EXPECT_EQ(run.status, "paused_for_approval");

  // An edit lets the run go on, as an approval would. The decision itself adds step.started
  // without a call to advance, and the run stays "resuming" until the next beat, one kStep after
  // the decision. The long wait at the gate is not made up for by playing the rest at once.
  ASSERT_EQ(decide(run, "implement", "edit", "tweak", 9'000'000, kStep), DecideResult::decided);
  EXPECT_EQ(run.status, "resuming");
  EXPECT_TRUE(run.approvals.empty());
  EXPECT_EQ(run.events.back().type, "step.started");
  advance(run, 9'000'000 + kStep, kStep);
  EXPECT_EQ(run.status, "running");
  advance(run, 99'000'000, kStep);
  EXPECT_EQ(run.status, "completed");
  EXPECT_EQ(decide(run, "implement", "approve", "", 99'000'000, kStep), DecideResult::not_waiting);
}

TEST(RunSimulator, RejectCancelFailureAndForcedStatusesEndAsTheyShould) {
  // Each act brings a fresh run to a halt in its own way. The loop then checks the status and the
  // last event, and moves the clock far ahead to prove that time alone does not restart it.
  struct Case {
    std::string name;
    std::function<void(halcyr::Run&)> act;
    std::string status, last_event;
  };
  // A rejected gate ends in a partial completion, not a failure. A second cancel returns false
  // because the run has already ended. Aborting works before the first step has played, and is
  // announced as run.failed although the status says "aborted".
  const Case cases[] = {
      {"reject", [](halcyr::Run& r) { advance(r, 1'000'000, kStep); decide(r, "implement", "reject", "", 1'000'000, kStep); },
       "completed_partial", "run.completed"},
      {"cancel", [](halcyr::Run& r) { advance(r, 250, kStep); EXPECT_TRUE(cancel(r, "stop")); EXPECT_FALSE(cancel(r, "again")); },
       "cancelled", "run.cancelled"},
      {"paused", [](halcyr::Run& r) { advance(r, 250, kStep); force_status(r, "paused", "", 250, kStep); }, "paused", "run.paused"},
      {"aborted", [](halcyr::Run& r) { force_status(r, "aborted", "gone", 0, kStep); }, "aborted", "run.failed"},
      {"forced approval", [](halcyr::Run& r) { advance(r, 250, kStep); force_status(r, "paused_for_approval", "", 250, kStep); },
       "paused_for_approval", "run.paused_for_approval"},
  };
  for (const auto& c : cases) {
    halcyr::Run run = task_run();
    c.act(run);
    EXPECT_EQ(run.status, c.status) << c.name;
    EXPECT_EQ(run.events.back().type, c.last_event) << c.name;
    const std::size_t after = run.events.size();
    advance(run, 99'000'000, kStep);
    EXPECT_EQ(run.events.size(), after) << c.name << ": a stopped run must not play on";
  }

  halcyr::Run partial = task_run();
  advance(partial, 1'000'000, kStep);
  decide(partial, "implement", "reject", "", 1'000'000, kStep);
  EXPECT_EQ(partial.events.back().data["final_quality_score"], 0.5);  // 2 of 4 stages
  // The stage after the rejected one never starts and is marked as skipped.
  EXPECT_EQ(partial.trace[3].status, "skipped");

  // The #fail mark in the task makes the second stage fail. The default gate sits on the third, so
  // the run gets to its failure without waiting for a decision.
  halcyr::Run failing = task_run({{"task", "break it #fail"}});
  advance(failing, 99'000'000, kStep);
  EXPECT_EQ(failing.status, "failed");
  EXPECT_EQ(failing.events.back().type, "run.failed");
  EXPECT_EQ(failing.trace[1].status, "failed");
  EXPECT_EQ(failing.trace[2].status, "skipped");
  ASSERT_TRUE(failing.error);
}

TEST(RunPlan, StagesComeFromTheBodyTheFlowOrTheDefaultPlan) {
  // The first node is a task and not an action, so three nodes give two stages, and stage 0 is n1.
  FlowRecord flow{"f1", "Flow one",
                  {{"nodes",
                    {{{"id", "n0"}, {"type", "task"}},
                     {{"id", "n1"}, {"type", "action"}, {"cap", "Gather"}, {"agent", "briefwarden"}, {"models", json::array({"canonry"})}},
                     {{"id", "n2"}, {"type", "action"}, {"cap", "Ship"}, {"gate", true}}}},
                   {"edges", json::array()}},
                  0};
  const PlannedRun from_flow = plan_run({{"flow_id", "f1"}}, flow);
  ASSERT_EQ(from_flow.plan.stages.size(), 2u);
  EXPECT_EQ(from_flow.title, "Flow one");
  EXPECT_EQ(from_flow.plan.stages[0].action, "flow:n1");
  EXPECT_EQ(from_flow.plan.stages[0].model, "canonry");
  // The node says only gate: true, which becomes the repo_write gate.
  EXPECT_EQ(from_flow.plan.stages[1].gate, "repo_write");

  // Only the first line of the task becomes the title. The actions are slugs of the stage titles:
  // the second "Do it" gets -2 to stay distinct, and a null title falls back to its position,
  // stage-3. The #fail mark in a brief affects that stage alone.
  const PlannedRun from_body = plan_run(
      {{"task", "Line one\nline two"},
       {"stages", {{{"title", "Do it"}, {"gate", "external_send"}}, {{"title", "Do it"}, {"brief", "#fail"}}, {{"title", nullptr}}}}},
      std::nullopt);
  ASSERT_EQ(from_body.plan.stages.size(), 3u);
  EXPECT_EQ(from_body.title, "Line one");
  EXPECT_EQ(from_body.plan.stages[0].action, "do-it");
  EXPECT_EQ(from_body.plan.stages[1].action, "do-it-2");
  EXPECT_EQ(from_body.plan.stages[2].action, "stage-3");
  EXPECT_EQ(from_body.plan.stages[0].gate, "external_send");
  EXPECT_TRUE(from_body.plan.stages[1].fails);
  EXPECT_FALSE(from_body.plan.stages[0].fails);

  // Stages naming their nodes are those nodes' steps even when the stored
  // flow lists its nodes in another order; without node ids, position decides.
  const PlannedRun by_node = plan_run(
      {{"flow_id", "f1"}, {"stages", {{{"title", "Ship"}, {"node_id", "n2"}}, {{"title", "Gather"}, {"node_id", "n1"}}}}}, flow);
  EXPECT_EQ(by_node.plan.stages[0].action, "flow:n2");
  EXPECT_EQ(by_node.plan.stages[1].action, "flow:n1");
  // Without node ids the first stage takes the first action node, so the stage titled "Ship"
  // becomes flow:n1 although the node captioned "Ship" is n2. Titles are not used to find the
  // node.
  const PlannedRun by_position =
      plan_run({{"flow_id", "f1"}, {"stages", {{{"title", "Ship"}}, {{"title", "Gather"}}}}}, flow);
  EXPECT_EQ(by_position.plan.stages[0].action, "flow:n1");

  const PlannedRun ad_hoc = plan_run({{"task", "x"}}, std::nullopt);
  ASSERT_EQ(ad_hoc.plan.stages.size(), 4u);
  EXPECT_EQ(ad_hoc.plan.stages[2].gate, "repo_write");
  // Blanks, the dash and the exclamation mark are all separators: a run of them gives one hyphen,
  // and none is left at either end.
  EXPECT_EQ(action_slug("  Review — the Change! "), "review-the-change");
}

}  // namespace
}  // namespace halcyr
