/*
 * Checks how the router picks a handler from a method and a path. Each sample handler answers with
 * its own name, so running the match shows which route was chosen. A miss has no route, and its
 * other fields tell an unknown path, a known path with another method and a broken escape apart.
 */
#include "http/router.h"

#include <gtest/gtest.h>

namespace halcyr {
namespace {

Handler named(std::string name) {
  return [name](Request&) {
    Response r;
    r.body = name;
    return r;
  };
}

Router sample() {
  Router router;
  router.add("GET", "/v1/workspaces", Access::workspace, named("list"));
  router.add("POST", "/v1/workspaces", Access::workspace, named("create"));
  router.add("GET", "/v1/workspaces/{id}/members", Access::workspace, named("members"));
  router.add("DELETE", "/v1/workspaces/{id}/members/{sub}", Access::workspace, named("remove"));
  return router;
}

// The match must hold a route, since it is followed without a check. Tests that expect a miss look
// at m.route instead.
std::string run(const RouteMatch& m) {
  Request r;
  return m.route->handler(r).body;
}

TEST(Router, MatchesMethodAndTemplate) {
  const Router router = sample();
  EXPECT_EQ(run(router.match("GET", "/v1/workspaces")), "list");
  EXPECT_EQ(run(router.match("POST", "/v1/workspaces")), "create");
  const auto m = router.match("DELETE", "/v1/workspaces/ws_1/members/a%2Fb");
  ASSERT_TRUE(m.route);
  EXPECT_EQ(run(m), "remove");
  EXPECT_EQ(m.params.at("id"), "ws_1");
  EXPECT_EQ(m.params.at("sub"), "a/b");  // an encoded slash stays inside its segment
}

TEST(Router, LiteralSegmentsWinOverPlaceholdersWhateverTheOrder) {
  // Both orders of registration are tried, because a router that simply took the first fit would
  // pass with one of them.
  for (bool literal_first : {true, false}) {
    Router router;
    if (literal_first) router.add("GET", "/v1/agents/reviews", Access::workspace, named("reviews"));
    router.add("GET", "/v1/agents/{id}", Access::workspace, named("agent"));
    router.add("GET", "/v1/agents/{id}/access", Access::workspace, named("access"));
    if (!literal_first) router.add("GET", "/v1/agents/reviews", Access::workspace, named("reviews"));
    SCOPED_TRACE(literal_first ? "literal first" : "placeholder first");
    EXPECT_EQ(run(router.match("GET", "/v1/agents/reviews")), "reviews");
    const auto m = router.match("GET", "/v1/agents/qa-backend");
    EXPECT_EQ(run(m), "agent");
    EXPECT_EQ(m.params.at("id"), "qa-backend");
    // The literal "reviews" fits the second segment but leads to no route ending in /access. The
    // match must still reach the placeholder route, with "reviews" as the id.
    EXPECT_EQ(run(router.match("GET", "/v1/agents/reviews/access")), "access");
  }
}

TEST(Router, KnownPathWithOtherMethodListsAllowedMethods) {
  const auto m = sample().match("PUT", "/v1/workspaces");
  EXPECT_FALSE(m.route);
  EXPECT_EQ(m.allowed, (std::vector<std::string>{"GET", "POST"}));
}

TEST(Router, UnknownPathsDoNotMatch) {
  const Router router = sample();
  // Matching is exact: a trailing slash is not ignored, an empty segment does not fill a
  // placeholder, and a path that is only the beginning of a route does not count.
  for (const char* path : {"/v1/workspace", "/v1/workspaces/", "/v1/workspaces/ws_1",
                           "/v1/workspaces//members", "/v1/workspaces/ws_1/members/x/y", "/"}) {
    const auto m = router.match("GET", path);
    EXPECT_FALSE(m.route) << path;
    // The empty list is what separates an unknown path from a known one asked with the wrong
    // method.
    EXPECT_TRUE(m.allowed.empty()) << path;
  }
}

TEST(Router, BrokenEscapeIsReported) {
  const auto m = sample().match("GET", "/v1/workspaces/%zz/members");
  EXPECT_FALSE(m.route);
  EXPECT_TRUE(m.bad_escape);
}

TEST(Router, RefusesDuplicateRoutes) {
  Router router = sample();
  // Method and path alone make a duplicate; a different access level does not make it a new route.
  EXPECT_THROW(router.add("GET", "/v1/workspaces", Access::open, named("again")),
               std::invalid_argument);
  EXPECT_THROW(router.add("GET", "v1/no-slash", Access::open, named("bad")), std::invalid_argument);
}

}  // namespace
}  // namespace halcyr
