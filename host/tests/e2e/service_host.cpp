/*
 * Runs the service as a child process, points the host at its address and drives the page as an
 * operator would. Clicks by selector or label become page expressions that all end in
 * clickElement, which polls the page for a steady point and then uses the real pointer. waitFor
 * polls a condition in the same way, while control goes straight to the service over HTTP, past
 * the window. signIn and ask combine the two, and steps return an assertion result so that the
 * first failure reaches the test with its reason.
 */
#include "service_host.h"

#include <nlohmann/json.hpp>

#include <cctype>

namespace kestrow::test {
namespace {

using nlohmann::json;

// A JSON string is also a valid script literal, so a selector or label containing quotes can be
// pasted into page code without ending the string early.
std::string quoted(const std::string& text) { return json(text).dump(); }

}  // namespace

void ServiceHostTest::SetUp() {
  HostTest::SetUp();
  std::string failed = service_.start(
      KESTROW_DEVSERVICE_EXE,
      {"--memory", "--seed", "demo", "--test-controls", "--ui", KESTROW_E2E_UI, "--listen",
       kServiceOrigin.substr(std::string("http://").size(),
                             kServiceOrigin.size() - std::string("http://").size() - 1)},
      kServiceOrigin);
  // A fatal failure here makes gtest skip the test body, but TearDown still runs.
  ASSERT_EQ(failed, "") << "starting " << KESTROW_DEVSERVICE_EXE;
  // This host is configured with the service's address as its deployment origin: the window
  // opens it and the permission set grants the bridge to it (and to nothing else but the
  // private scheme), exactly as a build with that origin.
  HostConfig config = buildConfig();
  config.deploymentOrigin = kServiceOrigin;
  config.devServer = false;
  context_ = buildAppContext(std::move(config), kestrow_fixture_ui());
}

// The service outlives the base's teardown. Its output is read after stop, so it includes what was
// written while shutting down.
void ServiceHostTest::TearDown() {
  HostTest::TearDown();
  service_.stop();
  if (HasFailure()) std::fprintf(stderr, "%s\n", service_.output().c_str());
}

HttpAnswer ServiceHostTest::control(const std::string& method, const std::string& path,
                                    const std::string& jsonBody) {
  return service_.request(method, path, jsonBody);
}

::testing::AssertionResult ServiceHostTest::waitFor(const std::string& what,
                                                    const std::string& condition, int timeoutMs) {
  bool met = spinUntil(
      [&] {
        // Boolean() turns an element, undefined or a number into true or false, so conditions may
        // simply name an element. Any answer but "true" counts as not yet.
        if (js("return Boolean(" + condition + ")", 5000) == "true") return true;
        spinFor(100);
        return false;
      },
      timeoutMs);
  if (met) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "timed out waiting for " << what << " (" << condition << ") on "
         << js("return location.href") << "; the page shows: "
         << js("return document.body ? document.body.innerText.slice(0, 1500) : ''");
}

::testing::AssertionResult ServiceHostTest::clickOn(const std::string& selector) {
  // Only the first match is considered: if it stays covered, later matches are not tried.
  return clickElement("document.querySelector(" + quoted(selector) + ")", selector);
}

::testing::AssertionResult ServiceHostTest::clickButton(const std::string& label) {
  // The search is repeated on every poll, so a button that is still disabled is waited for as if
  // it were absent. The label must equal the whole trimmed text, case included.
  return clickElement(
      "[...document.querySelectorAll('button:not([disabled])')].find(b => "
      "b.textContent.trim() === " +
          quoted(label) + ")",
      "the button \"" + label + "\"");
}

::testing::AssertionResult ServiceHostTest::clickElement(const std::string& element,
                                                         const std::string& what) {
  // The element's centre, once it is in view and is what a pointer there hits.
  const std::string find = "const el = " + element +
                           "; if (!el) return null; el.scrollIntoView({block: 'center'});"
                           "const r = el.getBoundingClientRect();"
                           "const x = r.left + r.width / 2, y = r.top + r.height / 2;"
                           "const hit = document.elementFromPoint(x, y);"
                           "return hit && (hit === el || el.contains(hit)) ? [x, y] : null;";
  // The same point twice in a row, 100 ms apart: a page still settling (a card arriving above,
  // a list finishing its load) would otherwise take the click somewhere else.
  json point;
  // point starts as null, so at least two polls are needed. If they see [400, 300], [400, 340] and
  // [400, 340], the third one accepts.
  bool found = spinUntil(
      [&] {
        std::string answer = js(find, 5000);
        if (answer.rfind("[", 0) != 0) {
          // Forgetting the point when the element is gone or covered keeps sightings on either
          // side of the gap from counting as two in a row.
          point = nullptr;
          spinFor(100);
          return false;
        }
        json seen = json::parse(answer);
        if (seen == point) return true;
        point = seen;
        spinFor(100);
        return false;
      },
      15000);
  if (!found) {
    return ::testing::AssertionFailure()
           << "no clickable " << what << " on " << js("return location.href");
  }
  click(point[0].get<double>(), point[1].get<double>());
  return ::testing::AssertionSuccess();
}

// The assertion leaves only this function, so callers carry on and fail at their next wait. Each
// key takes at least 40 ms, 15 held and 25 released.
void ServiceHostTest::pressKey(const char* keysym) {
  XInput& input = XInput::get();
  ASSERT_TRUE(input.available()) << input.why();
  input.key(keysym, true);
  spinFor(15);
  input.key(keysym, false);
  spinFor(25);
}

void ServiceHostTest::type(const std::string& text) {
  for (char c : text) {
    // pressKey sends one key with no modifier, so capitals and shifted signs cannot be produced.
    // The cast is needed because isdigit and islower are undefined for negative values.
    ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(c)) ||
                std::islower(static_cast<unsigned char>(c)) || c == ' ')
        << "cannot type '" << c << "' with plain keys";
    const std::string keysym = c == ' ' ? "space" : std::string(1, c);
    pressKey(keysym.c_str());
  }
}

::testing::AssertionResult ServiceHostTest::openWelcome() {
  // open reports trouble as a fatal failure and not as a result, so it is looked up here; an
  // earlier fatal failure in the same test counts too.
  open(kServiceOrigin);
  if (::testing::Test::HasFatalFailure()) return ::testing::AssertionFailure() << "not loaded";
  return waitFor("the welcome screen",
                 "document.querySelector('#root h1')?.textContent === 'Welcome to Halcyr' && "
                 "document.querySelector('#welcome-email')");
}

::testing::AssertionResult ServiceHostTest::signIn(const std::string& email) {
  if (auto shown = openWelcome(); !shown) return shown;
  // The field is a controlled input: set it the way typing does, through the native setter, and
  // announce it. Everything after that is real pointer and keyboard input.
  js("const input = document.querySelector('#welcome-email');"
     "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, " +
     quoted(email) + "); input.dispatchEvent(new Event('input', {bubbles: true})); return 0;");
  if (auto ok = clickOn("form button[type=submit]:not([disabled])"); !ok) return ok;
  if (auto ok = waitFor("the code step",
                        "document.querySelector('#root h1')?.textContent === 'Check your inbox'");
      !ok) {
    return ok;
  }

  HttpAnswer outbox = control("GET", "/_dev/outbox?to=" + email);
  if (outbox.status != 200) {
    return ::testing::AssertionFailure() << "outbox: " << outbox.status << " " << outbox.body;
  }
  // A reply without "mails" gives null here, which the is_array test turns into a failure.
  json mails = json::parse(outbox.body, nullptr, false)["mails"];
  if (!mails.is_array() || mails.empty()) {
    return ::testing::AssertionFailure()
           << "no code was mailed to " << email << ": " << outbox.body;
  }
  const std::string code = mails.back().value("code", "");

  // Only the first box is clicked and nothing is submitted afterwards: the page has to move the
  // focus along and continue by itself.
  if (auto ok = clickOn("input[aria-label='Digit 1']"); !ok) return ok;
  type(code);
  const std::string home = "document.querySelector('[data-topbar]')";
  if (auto ok = waitFor("the home route or onboarding",
                        home + " || document.querySelector('#welcome-name')");
      !ok) {
    return ok;
  }
  // The wait above accepts either screen; this decides which one came. A known account skips
  // onboarding.
  if (js("return Boolean(" + home + ")") != "true") {
    // A new account: profile, focus, ready.
    if (auto ok = clickOn("#welcome-name"); !ok) return ok;
    // The name is cut at the first dot or at sign, so first.last@host types "first". It must suit
    // type: lower-case letters, digits and spaces.
    type(email.substr(0, email.find_first_of(".@")));
    if (auto ok = clickOn("[role=radiogroup] [role=radio]"); !ok) return ok;
    if (auto ok = clickButton("Continue"); !ok) return ok;
    if (auto ok = clickButton("Finish setup"); !ok) return ok;
    if (auto ok = clickButton("Enter Halcyr"); !ok) return ok;
  }
  return waitFor("the home route with the top bar", home);
}

::testing::AssertionResult ServiceHostTest::ask(const std::string& prompt,
                                                const std::string& answer) {
  // The answer is set before the prompt is sent, so that it is in place when the assistant
  // replies.
  HttpAnswer next = control("POST", "/_dev/assistant/next", json{{"text", answer}}.dump());
  if (next.status != 200) {
    return ::testing::AssertionFailure() << "assistant/next: " << next.status << " " << next.body;
  }
  const std::string replies = "document.querySelectorAll('article.msg--halcyr').length";
  const std::string before = js("return " + replies);
  if (auto ok = clickOn("textarea[aria-label='Message Halcyr']"); !ok) return ok;
  type(prompt);
  pressKey("Return");
  // The count must grow past the earlier one, so old replies cannot satisfy the wait, and no reply
  // may still be marked busy.
  return waitFor("the typed-out answer",
                 replies + " > " + before +
                     " && !document.querySelector(\"article.msg--halcyr[aria-busy='true']\")");
}

}  // namespace kestrow::test
