// End to end in the real window: a work session started from the terminal's picker answers a
// turn over the agent socket, its raw shell runs in the session's worktree, and the side panel
// shows the tracker the engine reported — WebSockets from the packaged interface included.
// The harness first: gtest and nlohmann before the X11 headers.
#include "service_host.h"

#include <nlohmann/json.hpp>

namespace kestrow::test {
namespace {

using nlohmann::json;

std::string quoted(const std::string& text) { return json(text).dump(); }

class TerminalHostTest : public ServiceHostTest {
 protected:
  void goTo(const std::string& path) {
    js("history.pushState(null, '', " + quoted(path) +
       "); dispatchEvent(new PopStateEvent('popstate')); return 0;");
  }

  /// A modifier held around a key, as a person presses Ctrl+I.
  void pressWith(const char* modifier, const char* keysym) {
    XInput& input = XInput::get();
    ASSERT_TRUE(input.available()) << input.why();
    input.key(modifier, true);
    spinFor(15);
    pressKey(keysym);
    input.key(modifier, false);
    spinFor(25);
  }

  static std::string picker() {
    return "document.querySelector('[role=dialog][aria-label=\"New session\"]')";
  }

  static std::string pickerInput() { return picker() + "?.querySelector('input')"; }

  static std::string statusLine() {
    return "document.querySelector('footer[aria-label=\"session status\"]')";
  }
};

TEST_F(TerminalHostTest, ASessionFromThePickerAnswersRunsItsShellShowsItsTrackerAndCloses) {
  ASSERT_TRUE(signIn("ada.terminal@example.com"));
  goTo("/terminal");
  ASSERT_TRUE(waitFor("the empty terminal",
                      "document.body.innerText.includes('no session attached')"));

  // The picker: the first project, a new epic typed for real, and the feature name it offers.
  ASSERT_TRUE(clickOn("button[aria-label=\"New session\"]"));
  ASSERT_TRUE(waitFor("the project step", picker() + "?.innerText.includes('step 1 of 3')"));
  ASSERT_TRUE(clickElement(picker() + "?.querySelector('[aria-label=\"new · project\"] button')",
                           "the first project"));
  ASSERT_TRUE(waitFor("the epic step", picker() + "?.innerText.includes('step 2 of 3')"));
  ASSERT_TRUE(clickElement(pickerInput(), "the epic field"));
  type("desk epic");
  pressKey("Return");
  ASSERT_TRUE(waitFor("the feature step", picker() + "?.innerText.includes('step 3 of 3')"));
  ASSERT_TRUE(waitFor("the feature named after the epic", pickerInput() + "?.value === 'desk-epic'"));
  pressKey("Return");
  ASSERT_TRUE(waitFor("the session's tab", "!" + picker() +
                                              " && [...document.querySelectorAll('[role=tab]')]"
                                              ".some(t => t.textContent.includes('desk-epic'))",
                      60000));
  ASSERT_TRUE(waitFor("the agent socket connected",
                      statusLine() + "?.innerText.includes('connected')"));

  // A turn over the agent socket: the scripted engine reads the worktree and answers.
  ASSERT_TRUE(clickOn("textarea[aria-label=message]"));
  type("look at the readme");
  pressKey("Return");
  ASSERT_TRUE(waitFor("the engine's answer",
                      "document.querySelector('.term-tab-pane:not([hidden])')?.innerText"
                      ".includes('noted your request')",
                      40000));

  // The raw shell runs in the session's worktree, on its branch.
  ASSERT_TRUE(clickButton("Show raw terminal"));
  ASSERT_TRUE(waitFor("the shell", "document.querySelector('.xterm')"));
  ASSERT_TRUE(clickOn("textarea[aria-label=message]"));
  type("git status");
  pressKey("Return");
  ASSERT_TRUE(waitFor("the branch in the shell",
                      "document.querySelector('.xterm-rows')?.innerText.includes('ws/desk-epic')",
                      30000));
  ASSERT_TRUE(clickButton("Show Halcyr feed"));

  // Ctrl+I opens the side panel on the session's tracker.
  ASSERT_TRUE(clickOn(".feed__pane"));
  pressWith("Control_L", "i");
  ASSERT_TRUE(waitFor("the tracker's goal",
                      "document.querySelector('aside[aria-label=\"side panel\"]')?.innerText"
                      ".includes('look at the readme')",
                      30000));
  pressKey("Escape");
  ASSERT_TRUE(waitFor("the panel closed",
                      "!document.querySelector('aside[aria-label=\"side panel\"]')"));

  // Close & finish from the tab's menu: its undo note, then the close's progress in the panel.
  ASSERT_TRUE(clickOn("button[aria-label=\"session menu desk-epic\"]"));
  ASSERT_TRUE(clickElement("[...document.querySelectorAll('[role=menuitem]')].find(b => "
                           "b.textContent.includes('Close & finish'))",
                           "the Close & finish item"));
  ASSERT_TRUE(waitFor("the undo note", statusLine() + "?.innerText.includes('Closing desk-epic')"));
  ASSERT_TRUE(waitFor("the close's progress",
                      "document.querySelectorAll('aside[aria-label=\"side panel\"] "
                      ".ws-close li[data-state]').length === 5",
                      30000));
  ASSERT_TRUE(waitFor("a step under way",
                      "[...document.querySelectorAll('.ws-close li[data-state]')]"
                      ".some(li => li.dataset.state !== 'pending')",
                      30000));
}

}  // namespace
}  // namespace kestrow::test
