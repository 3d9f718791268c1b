// The real host on the real interface served by the real local service: a HostTest whose
// deployment origin is the service's test address, with the steps an operator takes on screen.
#pragma once

#include <string>

#include "gui_harness.h"
#include "service_process.h"

namespace kestrow::test {

/// The service's address in these tests; the host build under test is configured with it as its
/// deployment origin, and the interface under test is built with it as its service address.
inline const std::string kServiceOrigin = KESTROW_E2E_ORIGIN;

class ServiceHostTest : public HostTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// Opens the service's root in the window "main" and waits for the welcome screen.
  ::testing::AssertionResult openWelcome();
  /// Polls `condition` (a page expression) until it is truthy; the failure names `what` and
  /// shows the page's text.
  ::testing::AssertionResult waitFor(const std::string& what, const std::string& condition,
                                     int timeoutMs = 30000);
  /// A real primary click at the centre of the first element matching `selector`, once it is
  /// the element hit there.
  ::testing::AssertionResult clickOn(const std::string& selector);
  /// The same for the enabled button whose text is `label`.
  ::testing::AssertionResult clickButton(const std::string& label);
  /// The same for the element a page expression yields; `what` names it in the failure.
  ::testing::AssertionResult clickElement(const std::string& element, const std::string& what);
  /// Real key presses: each character is a digit, a lower-case letter or a space.
  void type(const std::string& text);
  void pressKey(const char* keysym);

  /// Signs `email` in through the welcome screen with the code from the service's outbox, taking
  /// a new account through onboarding; ends on the home route with the top bar.
  ::testing::AssertionResult signIn(const std::string& email);
  /// Makes the assistant's next answer exactly `answer`, sends `prompt` from the composer with
  /// real keys, and waits until the answer has been typed out.
  ::testing::AssertionResult ask(const std::string& prompt, const std::string& answer);

  /// The service's test controls and outbox.
  HttpAnswer control(const std::string& method, const std::string& path,
                     const std::string& jsonBody = "");

  ServiceProcess service_;
};

}  // namespace kestrow::test
