/*
 * Tests the injected faults that make chosen requests slow, fail or drop. parse_fault turns JSON
 * into a Fault, or throws a Problem that lists the bad fields. FaultTable then holds the armed
 * faults, and take looks for one that fits a request's method, path and route template. Taking
 * changes the table, because it counts hits and uses up faults with a limited number of times, so
 * the order of the calls matters.
 */
#include "faults.h"

#include <gtest/gtest.h>

#include "problem.h"

namespace halcyr {
namespace {

TEST(Faults, ParsesAFullFault) {
  // The method is given in lower case and stored in upper case. No body is given, so it takes the
  // default "problem".
  const Fault f = parse_fault({{"method", "get"},
                               {"path", "/v1/workspaces"},
                               {"latency_ms", 250},
                               {"status", 429},
                               {"retry_after", "7"},
                               {"times", 2}});
  EXPECT_EQ(f.method, "GET");
  EXPECT_EQ(f.latency_ms, 250);
  EXPECT_EQ(f.status, 429);
  EXPECT_EQ(f.body, "problem");
  EXPECT_EQ(f.retry_after, "7");
  EXPECT_EQ(f.times, 2);
}

TEST(Faults, RefusesBadFieldsAllAtOnce) {
  try {
    parse_fault(
        {{"path", "v1/no-slash"}, {"status", 700}, {"latency_ms", "slow"}, {"body", "html"}});
    FAIL() << "expected a problem";
  } catch (const Problem& p) {
    EXPECT_EQ(p.status(), 422u);
    std::set<std::string> fields;
    // The field name is the second element of a location. Collecting into a set leaves the order
    // of the errors open.
    for (const auto& e : p.errors()) fields.insert(e.loc[1].get<std::string>());
    EXPECT_EQ(fields, (std::set<std::string>{"path", "status", "latency_ms", "body"}));
  }
}

TEST(Faults, RefusesFaultsThatDoNothingOrContradict) {
  // In turn: a path with no effect, a status together with a drop, a retry_after without a status,
  // and a path under /_dev, which cannot be given a fault.
  EXPECT_THROW(parse_fault({{"path", "/v1/health"}}), Problem);
  EXPECT_THROW(parse_fault({{"path", "/v1/health"}, {"status", 500}, {"drop", true}}), Problem);
  EXPECT_THROW(parse_fault({{"path", "/v1/health"}, {"retry_after", "3"}}), Problem);
  EXPECT_THROW(parse_fault({{"path", "/_dev/reset"}, {"status", 500}}), Problem);
}

TEST(Faults, MatchesByPathOrTemplateAndMethod) {
  FaultTable table;
  table.add(
      parse_fault({{"method", "POST"}, {"path", "/v1/workspaces/{id}/members"}, {"status", 500}}));
  // The fault's path is a template, so it matches the third argument and not the concrete path in
  // the second. The GET still misses, because the fault is bound to POST.
  EXPECT_FALSE(table.take("GET", "/v1/workspaces/ws_1/members", "/v1/workspaces/{id}/members"));
  EXPECT_TRUE(table.take("POST", "/v1/workspaces/ws_1/members", "/v1/workspaces/{id}/members"));
  EXPECT_FALSE(table.take("POST", "/v1/health", "/v1/health"));
}

TEST(Faults, TimesRunOutAndHitsAreCounted) {
  FaultTable table;
  // Both faults fit the same request, and the one added first answers until its two times are
  // spent.
  table.add(parse_fault({{"path", "/v1/health"}, {"drop", true}, {"times", 2}}));
  table.add(parse_fault({{"path", "/v1/health"}, {"status", 503}}));
  EXPECT_TRUE(table.take("GET", "/v1/health", "")->drop);
  EXPECT_TRUE(table.take("GET", "/v1/health", "")->drop);
  const auto third = table.take("GET", "/v1/health", "");
  ASSERT_TRUE(third);
  EXPECT_EQ(third->status, 503);  // the first fault disarmed itself
  ASSERT_EQ(table.list().size(), 1u);
  // Only the third request reached this fault. The two before it were answered by the other one
  // and do not count here.
  EXPECT_EQ(table.list()[0].hits, 1);
}

}  // namespace
}  // namespace halcyr
