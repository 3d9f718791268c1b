/*
 * Checks that each named brain scenario yields the status JSON it promises, with a fixed clock so
 * that ages can be compared exactly. Most tests go through status_of, which pairs a scenario name
 * with optional overrides and hands both to brain_status. Scenarios that make a whole call fail
 * have no status to inspect, so they are checked through the predicates health_is_down and
 * brain_status_fails instead.
 */
#include "brain_scenarios.h"

#include <gtest/gtest.h>

namespace halcyr {
namespace {

constexpr TimeMs kNow = 1'800'000'000'000;
constexpr TimeMs kDay = 24LL * 3'600'000;

// The default overrides are an empty object, which changes nothing, so a bare name gives the
// scenario as it is built in.
nlohmann::json status_of(const std::string& name,
                         nlohmann::json overrides = nlohmann::json::object()) {
  return brain_status(StatusScenario{name, std::move(overrides)}, kNow);
}

TEST(BrainScenarios, DefaultIsAHealthyRecentIndex) {
  const auto s = status_of("healthy");
  EXPECT_TRUE(s["reachable"]);
  EXPECT_TRUE(s["present"]);
  EXPECT_TRUE(s["layout_ok"]);
  EXPECT_FALSE(s["stale"]);
  EXPECT_GT(s["indexed_total"].get<int>(), 0);
  EXPECT_EQ(s["files_behind"], 0);
  // The parse result is optional, so the ASSERT below must come before it is dereferenced.
  const auto indexed = parse_iso8601(s["indexed_at"].get<std::string>());
  ASSERT_TRUE(indexed);
  EXPECT_LT(kNow - *indexed, kDay);
}

// Each scenario sets the fields the background indicator branches on.
TEST(BrainScenarios, EachScenarioShapesItsFields) {
  struct Case {
    const char* name;
    nlohmann::json expected;  // fields that must hold these values
    // These keys must be missing altogether. A key that is present with a null value would fail
    // the check too.
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {"brain-unreachable", {{"reachable", false}}, {}},
      {"never-indexed",
       {{"indexed_total", 0}, {"out_of_scope", 0}, {"present", false}},
       {"head_at", "indexed_at"}},
      {"rebuilding", {{"reindex_state", "running"}, {"present", true}}, {}},
      {"rebuilding-missing",
       {{"reindex_state", "running"}, {"present", false}, {"rebuild_reason", "incomplete"}},
       {}},
      {"index-missing",
       {{"present", false}, {"rebuild_reason", "absent"}, {"reindex_state", "idle"}},
       {}},
      {"index-missing-deferred",
       {{"present", false}, {"rebuild_reason", "embed_model"}, {"reindex_state", "deferred"}},
       {}},
      {"out-of-scope", {{"layout_ok", false}, {"out_of_scope", 3}}, {"layout_reason"}},
      {"nothing-indexable", {{"layout_ok", false}, {"out_of_scope", 0}}, {"layout_reason"}},
      {"layout-reason", {{"layout_ok", false}}, {}},
      {"files-behind", {{"files_behind", 1}, {"reindex_state", "idle"}}, {}},
      {"files-behind-deferred", {{"files_behind", 12}, {"reindex_state", "deferred"}}, {}},
      {"stale", {{"stale", true}}, {}},
      {"snapshot-unknown", {{"present", true}}, {"head_at", "indexed_at"}},
  };
  for (const auto& c : cases) {
    // A misspelt name ends the test here, before the fields of some other status are compared.
    ASSERT_TRUE(is_brain_scenario(c.name)) << c.name;
    const auto s = status_of(c.name);
    // A field listed in expected has to exist in the status: s is const, so reading a key through
    // [] cannot add it. Fields that may be missing belong in absent.
    for (const auto& [key, value] : c.expected.items())
      EXPECT_EQ(s[key], value) << c.name << " " << key;
    for (const auto& key : c.absent) EXPECT_FALSE(s.contains(key)) << c.name << " " << key;
  }
  // The reasons are free text, so they only have to be non-empty and their wording can change
  // without touching this test.
  EXPECT_FALSE(status_of("brain-unreachable")["reason"].get<std::string>().empty());
  EXPECT_FALSE(status_of("stale")["reason"].get<std::string>().empty());
  EXPECT_FALSE(status_of("layout-reason")["layout_reason"].get<std::string>().empty());
}

TEST(BrainScenarios, FilesBehindIsBuiltTwoDaysBeforeTheClock) {
  const auto s = status_of("files-behind");
  // With kNow at 1,800,000,000,000 ms, the expected time is 1,799,827,200,000. An unparsable
  // timestamp gives an empty optional, which equals no number and so fails as well.
  EXPECT_EQ(parse_iso8601(s["indexed_at"].get<std::string>()), kNow - 2 * kDay);
}

TEST(BrainScenarios, OverridesMergeAndNullRemoves) {
  // Overrides are laid over the scenario: files_behind is replaced, reindex_state keeps the value
  // that the scenario gave it, and the null deletes head_at instead of storing a null.
  const auto s = status_of("rebuilding", {{"files_behind", 7}, {"head_at", nullptr}});
  EXPECT_EQ(s["files_behind"], 7);
  EXPECT_EQ(s["reindex_state"], "running");
  EXPECT_FALSE(s.contains("head_at"));
}

TEST(BrainScenarios, FailureScenariosFailTheirCall) {
  // The two failures are independent: with service-down only the health call fails, and with
  // brain-error only the status call does.
  EXPECT_TRUE(health_is_down({"service-down", {}}));
  EXPECT_FALSE(brain_status_fails({"service-down", {}}));
  EXPECT_TRUE(brain_status_fails({"brain-error", {}}));
  EXPECT_FALSE(health_is_down({"brain-error", {}}));
  EXPECT_FALSE(health_is_down({"healthy", {}}));
  EXPECT_FALSE(is_brain_scenario("no-such-scenario"));
}

}  // namespace
}  // namespace halcyr
