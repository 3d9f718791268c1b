// End to end in the real window: a brief goes from the task launcher through planning to the
// flow screen, is edited on the canvas and saved, runs, and its timeline shows every step.
// The harness first: gtest and nlohmann before the X11 headers.
#include "service_host.h"

#include <nlohmann/json.hpp>

namespace kestrow::test {
namespace {

using nlohmann::json;

class FlowsHostTest : public ServiceHostTest {
 protected:
  /// Goes to a route of the interface the way a link there does (the history, no reload).
  void goTo(const std::string& path) {
    js("history.pushState(null, '', " + json(path).dump() +
       "); dispatchEvent(new PopStateEvent('popstate')); return 0;");
  }
};

TEST_F(FlowsHostTest, ABriefBecomesAnEditedSavedFlowThatRunsAndShowsItsTimeline) {
  ASSERT_TRUE(signIn("ilse.brandt@example.com"));

  goTo("/tasks/new");
  const std::string brief = "document.querySelector('textarea[aria-label=\"Task brief\"]')";
  ASSERT_TRUE(waitFor("the task launcher", "!!" + brief));
  // The brief is a controlled field: set it the way typing does, through the native setter.
  js("const area = " + brief +
     "; Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(area, "
     "'Fix the crash when signing in'); area.dispatchEvent(new Event('input', {bubbles: true})); "
     "return 0;");
  ASSERT_TRUE(waitFor("the launch button enabled by the brief",
                      "[...document.querySelectorAll('button')].some(b => b.textContent.trim() === "
                      "'Build & run →' && !b.disabled)"));
  ASSERT_TRUE(clickButton("Build & run →"));

  // Gathered and planned, the brief lands on the flow screen with its planned steps.
  ASSERT_TRUE(waitFor("the flow screen", "location.pathname === '/flow'"));
  ASSERT_TRUE(waitFor("the planned steps in the overview",
                      "[...document.querySelectorAll('.flow-overview text')].some(t => "
                      "t.textContent === 'Root cause')"));

  // Edited on the canvas: a step added, then the flow saved.
  ASSERT_TRUE(clickButton("Edit"));
  ASSERT_TRUE(waitFor("the editor's cards", "document.querySelectorAll('.node-card').length >= 4"));
  const std::string cards = js("return document.querySelectorAll('.node-card').length");
  ASSERT_TRUE(clickButton("Add step"));
  ASSERT_TRUE(waitFor("the added step", "document.querySelectorAll('.node-card').length === " +
                                            std::to_string(std::stoi(cards) + 1)));
  ASSERT_TRUE(clickButton("⤓ Save flow"));
  ASSERT_TRUE(waitFor("the saved mark",
                      "[...document.querySelectorAll('.flow-save__button')].some(b => "
                      "b.textContent.trim() === 'Saved')"));

  // Run from the screen, then read the run's timeline.
  ASSERT_TRUE(clickButton("Edit"));
  ASSERT_TRUE(clickButton("Run"));
  ASSERT_TRUE(waitFor("the run console", "location.pathname.startsWith('/runs/run_')"));
  const std::string path = js("return location.pathname");
  goTo(json::parse(path).get<std::string>() + "/timeline");
  ASSERT_TRUE(waitFor("the timeline's heat map",
                      "document.querySelectorAll('.heatmap__cell').length >= 4"));
  EXPECT_EQ(host_->refusedNavigations(), 0);
}

}  // namespace
}  // namespace kestrow::test
