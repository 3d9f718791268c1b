// Context gathered for a brief, the gather stream's lines and the plan of a brief.
#include <gtest/gtest.h>

#include "runs/intake.h"

namespace halcyr {
namespace {

using nlohmann::json;

TEST(Gather, ItemsFollowTheBriefsSubjectsAndTheEpic) {
  // The brief names its subjects in plain words, and the first one, billing, has to lead the
  // items. The epic id adds a spec item next to the code items.
  const Gathered g = gather_context("Add a billing export to the invoices page", std::string("EP-7"), std::string("Core"));
  ASSERT_TRUE(g.bundle["ok"].get<bool>());
  const json& items = g.bundle["items"];
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0]["kind"], "code");
  EXPECT_EQ(items[0]["locator"], "core/src/billing/billing.ts");
  int code = 0;
  bool epic_spec = false;
  for (const auto& i : items) {
    // The comparison adds 0 or 1, so this counts the code items.
    code += i["kind"] == "code";
    epic_spec = epic_spec || (i["kind"] == "spec" && i["locator"] == "epics/EP-7");
    EXPECT_GE(i["tokens"].get<int>(), 1);
  }
  EXPECT_EQ(code, 3);  // at most three subjects
  EXPECT_TRUE(epic_spec);
  // The first source reports how many code items were found, so its number has to agree with the
  // bundle.
  EXPECT_EQ(g.sources[0].n_found, code);

  // With no subject in the text and no epic, the item list is empty, but the bundle still has one.
  const Gathered nothing = gather_context("do it", std::nullopt, std::nullopt);
  EXPECT_TRUE(nothing.bundle["items"].empty());
}

// The stream holds one line per source, each ended by a newline, and then the bundle without one.
// A reader therefore has to take the end of the stream as the end of the last line.
TEST(Gather, StreamLinesEndWithAnUnterminatedBundleUnlessCut) {
  struct Case {
    const char* task;
    bool bundle;
    bool ok;
  };
  // Markers in the task text select the outcome: #gather-fail still sends a bundle, with ok false
  // and an error, while #gather-cut ends the stream after the source lines.
  for (const Case& c : {Case{"refactor payments", true, true}, Case{"refactor payments #gather-fail", true, false},
                        Case{"refactor payments #gather-cut", false, false}}) {
    const Gathered g = gather_context(c.task, std::nullopt, std::nullopt);
    const auto lines = gather_stream_lines(g);
    // The bundle accounts for exactly one line more than there are sources. The ASSERT also
    // protects the indexing in the loop below.
    ASSERT_EQ(lines.size(), g.sources.size() + (c.bundle ? 1 : 0)) << c.task;
    for (std::size_t i = 0; i < g.sources.size(); ++i) {
      EXPECT_EQ(lines[i].back(), '\n');
      EXPECT_EQ(json::parse(lines[i])["event"], "source");
    }
    if (c.bundle) {
      EXPECT_NE(lines.back().back(), '\n');
      const json bundle = json::parse(lines.back());
      EXPECT_EQ(bundle["event"], "bundle");
      EXPECT_EQ(bundle["ok"].get<bool>(), c.ok) << c.task;
      if (!c.ok) EXPECT_TRUE(bundle["error"].is_string());
    }
  }
}

// Words in the brief decide the task type, and the type decides the steps. The words are matched
// whole, and a brief with no telling word falls back to a general type, as the last case shows.
TEST(Plan, TheBriefsWordsPickTheKindAndItsSteps) {
  struct Case {
    const char* task;
    const char* type;
    const char* first_action;
  };
  const Case cases[] = {
      {"Please review the payment diff", "B5", "read_diff"},
      {"Add a settings screen to the UI", "D8", "intake_brief"},
      {"Fix the crash on login", "E6", "reproduce"},
      {"Migrate the orders schema", "B6", "schema_review"},
      {"Reviewer notes for the quarter", "A2", "intake_brief"},  // "reviewer" is not the word "review"
  };
  for (const auto& c : cases) {
    const json plan = plan_task(c.task, "balanced");
    ASSERT_TRUE(plan["ok"].get<bool>()) << c.task;
    EXPECT_EQ(plan["task_type"], c.type) << c.task;
    EXPECT_EQ(plan["steps"][0]["action"], c.first_action) << c.task;
    // Steps are numbered from 1 in the plan, although the array starts at 0.
    EXPECT_EQ(plan["steps"][0]["idx"], 1);
    EXPECT_GT(plan["est_cost_usd"].get<double>(), 0);
    // The planner's name follows from the length: a plan with five steps says "llm" and one with
    // four says "template".
    EXPECT_EQ(plan["planned_by"], plan["steps"].size() > 4 ? "llm" : "template");
  }
  // The same brief is planned twice, so the difference in cost can only come from the second
  // argument.
  const json economy = plan_task("Fix the crash", "economy");
  const json balanced = plan_task("Fix the crash", "balanced");
  EXPECT_EQ(economy["steps"][1]["model_id"], "claude-sonnet-4");
  EXPECT_LT(economy["est_cost_usd"].get<double>(), balanced["est_cost_usd"].get<double>());

  // The marker #plan-fail makes planning fail. The failure comes back as a normal result with ok
  // false and an error text, not as an exception.
  const json failed = plan_task("anything #plan-fail", "balanced");
  EXPECT_FALSE(failed["ok"].get<bool>());
  EXPECT_TRUE(failed["error"].is_string());
}

}  // namespace
}  // namespace halcyr
