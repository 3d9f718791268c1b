// Test harness for the real host under Xvfb: a HostWindow on the fixture interface, a main-loop
// spinner, page script evaluation, and real pointer input through the X server (XTest).
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_window.h"
#include "kestrow/context.h"

kestrow::PackagedTable kestrow_fixture_ui();

namespace kestrow::test {

/// The temporary HOME / Downloads folder the test process runs with (set up in main()).
const std::string& downloadsDir();

/// Iterates the default main context until `done` or the timeout; false on timeout.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 20000);
void spinFor(int ms);

struct RecordedCall {
  std::string command;
  std::string args;
  std::string origin;
  bool ok;
  std::string answer;  // JSON value or error text
};

/// Real input through the X server's XTest extension (libXtst is loaded at run time).
class XInput {
 public:
  static XInput& get();
  bool available() const { return available_; }
  const std::string& why() const { return why_; }
  /// Moves the pointer to a point of the web view (CSS pixels = logical pixels, scale 1).
  void moveTo(GtkWindow* window, GtkWidget* view, double x, double y);
  /// Moves the pointer to a point of the X screen.
  void moveToRoot(int x, int y);
  void button(int button, bool press);
  void key(const char* keysym, bool press);

 private:
  XInput();
  bool available_ = false;
  std::string why_;
  void* display_ = nullptr;
  int (*fakeMotion_)(void*, int, int, int, unsigned long) = nullptr;
  int (*fakeButton_)(void*, unsigned, int, unsigned long) = nullptr;
  int (*fakeKey_)(void*, unsigned, int, unsigned long) = nullptr;
};

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// Creates the window "main" on `url`, shows it, and waits until the page has loaded.
  void open(const std::string& url);
  /// Waits for the current load to finish (document complete).
  void waitLoaded(const std::string& expectedUrlPrefix = "");
  /// Runs `body` as an async function in the page world; returns its result as JSON text, or
  /// "!error: <message>" when it throws.
  std::string js(const std::string& body, int timeoutMs = 20000);
  /// Like js() but expects a JSON number.
  double jsNumber(const std::string& body) { return std::stod(js(body)); }

  std::vector<RecordedCall> callsOf(const std::string& command) const;
  /// A bridge round trip from the page, so every earlier bridge message has been handled.
  void bridgeBarrier();

  void click(double x, double y, int button = 1);
  void press(double x, double y, int button = 1);
  void release(int button = 1);

  AppContext context_;
  std::unique_ptr<gtk::HostWindow> host_;
  std::vector<RecordedCall> calls_;
  std::vector<std::string> opened_;
  /// Every content-security-policy violation of any page or frame of the window (reported from a
  /// script world of the test's own). TearDown fails the test on any, unless it expects them.
  std::vector<std::string> cspViolations_;
  bool expectCspViolations_ = false;
};

}  // namespace kestrow::test
