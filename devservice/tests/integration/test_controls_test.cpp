// Faults, the clock, reset and scenarios.
#include <gtest/gtest.h>

#include "harness.h"

namespace halcyr::testing {
namespace {

// Googletest builds a new fixture for each test, so every test here gets its own service, and a
// fault, clock offset or scenario left behind by one cannot reach the next.
class TestControls : public ::testing::Test {
 protected:
  Devservice service{{"--memory", "--test-controls"}};
  // Must stay below service: members are initialised in the order they are declared, and this one
  // asks the running service for its port.
  unsigned short port = service.port();

  // The ASSERT returns from this helper only. A refused fault marks the test as failed, but the
  // calling test still goes on to its next line.
  void arm(const nlohmann::json& fault) {
    const auto a = send_json(port, "POST", "/_dev/faults", fault);
    ASSERT_EQ(a.status, 201u) << a.body;
  }
};

TEST(TestControlsOff, ControlsAnswer404ButTheOutboxWorks) {
  Devservice service{{"--memory"}};
  for (const auto& [method, path] :
       std::vector<std::pair<std::string, std::string>>{{"GET", "/_dev/faults"},
                                                        {"POST", "/_dev/reset"},
                                                        {"GET", "/_dev/clock"},
                                                        {"GET", "/_dev/scenario"}}) {
    EXPECT_TRUE(is_problem(send(service.port(), method, path), 404)) << path;
  }
  EXPECT_EQ(send(service.port(), "GET", "/_dev/outbox").status, 200u);
}

TEST_F(TestControls, StatusFaultsWithEachKindOfBody) {
  // A fault with times 1 is spent by the first matching request, which is why the second request
  // gets 200. With no body key the answer is a problem document; the later cases pick the other
  // kinds of body.
  arm({{"path", "/v1/health"}, {"status", 503}, {"times", 1}});
  const auto problem = send(port, "GET", "/v1/health");
  EXPECT_TRUE(is_problem(problem, 503));
  EXPECT_EQ(send(port, "GET", "/v1/health").status, 200u);  // used up

  arm({{"path", "/v1/health"}, {"status", 500}, {"body", "empty"}, {"times", 1}});
  const auto empty = send(port, "GET", "/v1/health");
  EXPECT_EQ(empty.status, 500u);
  EXPECT_EQ(empty.header("content-length"), "0");

  arm({{"path", "/v1/health"}, {"status", 502}, {"body", "text"}, {"times", 1}});
  const auto text = send(port, "GET", "/v1/health");
  EXPECT_EQ(text.status, 502u);
  EXPECT_EQ(text.body, "injected fault");

  arm({{"path", "/v1/health"}, {"status", 404}, {"body", "json"}, {"times", 1}});
  const auto json = send(port, "GET", "/v1/health");
  EXPECT_EQ(json.status, 404u);
  // A missing title tells this plain JSON body from the default problem document.
  EXPECT_FALSE(json.json().contains("title"));
}

TEST_F(TestControls, RateLimitWithRetryAfterOnARouteTemplate) {
  const auto user = sign_in(port, "rl@example.com");
  // Without times the fault stays armed until it is deleted, so only the DELETE below lets the
  // last request through. It matches method and path: the brain status request is neither refused
  // nor counted, which leaves hits at 1.
  arm({{"method", "GET"}, {"path", "/v1/workspaces"}, {"status", 429}, {"retry_after", "12"}});
  const auto a = send(port, "GET", "/v1/workspaces", bearer(user.token));
  EXPECT_TRUE(is_problem(a, 429));
  EXPECT_EQ(a.header("retry-after"), "12");
  EXPECT_EQ(send(port, "GET", "/v1/brain/status", bearer(user.token)).status,
            200u);  // other routes untouched

  const auto listed = send(port, "GET", "/_dev/faults").json()["faults"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["hits"], 1);
  EXPECT_EQ(send(port, "DELETE", "/_dev/faults").status, 204u);
  EXPECT_EQ(send(port, "GET", "/v1/workspaces", bearer(user.token)).status, 200u);
}

TEST_F(TestControls, DroppedConnectionGetsNoAnswer) {
  arm({{"path", "/v1/health"}, {"drop", true}, {"times", 1}});
  // A drop sends no status line at all, so the client helper throws instead of returning an answer
  // to check.
  EXPECT_THROW(send(port, "GET", "/v1/health"), boost::system::system_error);
  EXPECT_EQ(send(port, "GET", "/v1/health").status, 200u);
}

TEST_F(TestControls, LatencyAloneStillAnswersNormally) {
  arm({{"path", "/v1/health"}, {"latency_ms", 50}, {"times", 1}});
  EXPECT_EQ(send(port, "GET", "/v1/health").status, 200u);
}

TEST_F(TestControls, BadFaultsAreRefused) {
  // The first body names no effect, the second gives the status as a string, and the third has a
  // valid effect but aims at a control route.
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/_dev/faults", {{"path", "/v1/health"}}), 422));
  EXPECT_TRUE(is_problem(
      send_json(port, "POST", "/_dev/faults", {{"path", "/v1/health"}, {"status", "503"}}), 422));
  EXPECT_TRUE(is_problem(
      send_json(port, "POST", "/_dev/faults", {{"path", "/_dev/reset"}, {"drop", true}}), 422));
}

TEST_F(TestControls, ClockMovesAndResets) {
  const auto set = send_json(port, "POST", "/_dev/clock", {{"now", "2030-01-02T03:04:05Z"}});
  ASSERT_EQ(set.status, 200u);
  EXPECT_EQ(set.json()["now"].get<std::string>().substr(0, 19), "2030-01-02T03:04:05");
  const auto moved = send_json(port, "POST", "/_dev/clock", {{"advance_ms", 3600000}});
  // 3600000 ms is one hour, so 03:04:05 becomes 04:04:05. Comparing only up to the hour leaves
  // room for time that passes between the two requests.
  EXPECT_EQ(moved.json()["now"].get<std::string>().substr(0, 13), "2030-01-02T04");
  EXPECT_EQ(send_json(port, "POST", "/_dev/clock", {{"reset", true}}).json()["offset_ms"], 0);
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/_dev/clock", {{"now", "yesterday"}}), 422));
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/_dev/clock", nlohmann::json::object()), 422));
}

TEST_F(TestControls, ScenariosDriveHealthAndBrainStatus) {
  const auto user = sign_in(port, "sc@example.com");
  // Asks again on each call, so every check sees the scenario in force at that moment.
  const auto status = [&] { return send(port, "GET", "/v1/brain/status", bearer(user.token)); };
  EXPECT_EQ(status().json()["reindex_state"], "idle");

  auto chosen = send_json(port, "POST", "/_dev/scenario",
                          {{"brain", "rebuilding"}, {"overrides", {{"files_behind", 4}}}});
  ASSERT_EQ(chosen.status, 200u);
  EXPECT_EQ(status().json()["reindex_state"], "running");
  EXPECT_EQ(status().json()["files_behind"], 4);

  // The two failures differ in reach: service-down fails the health route itself, while
  // brain-error leaves health at 200 and fails only the brain status.
  send_json(port, "POST", "/_dev/scenario", {{"brain", "service-down"}});
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/health"), 503));
  send_json(port, "POST", "/_dev/scenario", {{"brain", "brain-error"}});
  EXPECT_EQ(send(port, "GET", "/v1/health").status, 200u);
  EXPECT_TRUE(is_problem(status(), 503));

  EXPECT_TRUE(is_problem(send_json(port, "POST", "/_dev/scenario", {{"brain", "no-such"}}), 422));
  const auto listed = send(port, "GET", "/_dev/scenario").json();
  // The refused name above must not have replaced the scenario chosen before it.
  EXPECT_EQ(listed["brain"], "brain-error");
  EXPECT_GE(listed["available"].size(), 16u);
}

TEST_F(TestControls, ResetForgetsEverything) {
  const auto user = sign_in(port, "gone@example.com");
  send_json(port, "POST", "/_dev/scenario", {{"brain", "stale"}});
  // Armed without times, so only the reset can remove it; otherwise the workspace requests below
  // would answer 500.
  arm({{"path", "/v1/workspaces"}, {"status", 500}});
  const auto reset = send_json(port, "POST", "/_dev/reset", {{"seed", "empty"}});
  ASSERT_EQ(reset.status, 200u);
  EXPECT_EQ(reset.json()["seed"], "empty");
  EXPECT_TRUE(is_problem(send(port, "GET", "/auth/me", bearer(user.token)), 401));
  EXPECT_TRUE(send(port, "GET", "/_dev/outbox").json()["mails"].empty());
  EXPECT_TRUE(send(port, "GET", "/_dev/faults").json()["faults"].empty());
  EXPECT_EQ(send(port, "GET", "/_dev/scenario").json()["brain"], "healthy");
  const auto again = sign_in(port, "gone@example.com");
  EXPECT_TRUE(again.new_user);
  // The seeds are told apart by their workspace count: one for a new user under the empty seed,
  // two under the start-up seed.
  EXPECT_EQ(send(port, "GET", "/v1/workspaces", bearer(again.token)).json()["workspaces"].size(),
            1u);
  EXPECT_EQ(send(port, "POST", "/_dev/reset").status, 200u);  // no body: the start-up seed
  // Signs in afresh because a reset ends earlier tokens, as the 401 above shows.
  const auto demo = sign_in(port, "gone@example.com");
  EXPECT_EQ(send(port, "GET", "/v1/workspaces", bearer(demo.token)).json()["workspaces"].size(),
            2u);
}

}  // namespace
}  // namespace halcyr::testing
