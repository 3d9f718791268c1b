/*
 * Drives a real host window from one process. The tests wait by iterating the default GLib main
 * context rather than blocking, so script results, bridge calls and policy reports arrive as
 * callbacks inside those waits and land in fixture state. Pointer and key input goes the other
 * way, out through the X server, and needs further spinning before the window has seen it. A test
 * must call open() before it evaluates script or clicks, and main() has to prepare the scratch
 * home before the first test runs.
 */
#include "gui_harness.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kestrow/scripts.h"

// After gtest: the X11 headers define macros such as None and Bool.
#include <gdk/x11/gdkx.h>

namespace kestrow::test {
namespace {

// Assigned once in main(), inside the scratch home. SetUp() deletes this whole folder, so it must
// never point at a real one.
std::string gDownloads;

// Lives on the stack of js() while WebKit works; onJsFinished fills it through a bare pointer, so
// the frame has to outlast the callback.
struct JsResult {
  bool done = false;
  std::string value;
};

// A script that throws gives a null value plus an error, which becomes "!error: ..." text.
// Otherwise the finish call hands over a reference, released here once the value has been turned
// into text.
void onJsFinished(GObject* source, GAsyncResult* result, gpointer data) {
  auto* out = static_cast<JsResult*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  if (value == nullptr) {
    out->value = std::string("!error: ") + (error != nullptr ? error->message : "unknown");
    if (error != nullptr) g_error_free(error);
  } else {
    // undefined has no JSON form, so it becomes the bare word. A page string of the same letters
    // would arrive with its JSON quotes, which keeps the two apart.
    if (jsc_value_is_undefined(value)) {
      out->value = "undefined";
    } else {
      char* json = jsc_value_to_json(value, 0);
      out->value = json != nullptr ? json : "undefined";
      g_free(json);
    }
    g_object_unref(value);
  }
  out->done = true;
}

// Runs in the bridge's script world (out of the pages' reach) in every frame: reports each
// content-security-policy violation to the test.
constexpr const char* kCspProbeScript = R"JS((function () {
  if (window.__kestrowCspProbe) return;
  window.__kestrowCspProbe = true;
  window.addEventListener('securitypolicyviolation', function (e) {
    window.webkit.messageHandlers.kestrowCspProbe.postMessage(
        e.effectiveDirective + ' refused ' + (e.blockedURI || 'inline') + ' in ' + e.sourceFile +
        ':' + e.lineNumber + ' (page ' + location.href + ')');
  }, true);
})();)JS";

void onCspViolation(WebKitUserContentManager*, JSCValue* value, gpointer data) {
  char* text = jsc_value_to_string(value);
  static_cast<std::vector<std::string>*>(data)->push_back(text);
  g_free(text);
}

}  // namespace

const std::string& downloadsDir() { return gDownloads; }

// The condition is tested before the deadline, so one that already holds succeeds without an
// iteration. Iterations don't block; the 2 ms sleep is taken only when nothing was dispatched.
// `done` may spin the loop itself, as waitLoaded() does through js(), and the timeout is looked at
// only between rounds, so a slow round can overrun it.
bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return true;
}

void spinFor(int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  spinUntil([&] { return std::chrono::steady_clock::now() > deadline; }, ms + 1000);
}

// Built on first use, which must come after GTK is initialised. The outcome is kept for the whole
// process, a failure included.
XInput& XInput::get() {
  static XInput input;
  return input;
}

XInput::XInput() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
    why_ = "the display is not an X11 display (run under Xvfb with GDK_BACKEND=x11)";
    return;
  }
  void* lib = dlopen("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL);
  if (lib == nullptr) {
    why_ = "libXtst.so.6 cannot be loaded (install the Debian package libxtst6)";
    return;
  }
  // The library handle is never closed, because these pointers are used for as long as the process
  // runs.
  fakeMotion_ = reinterpret_cast<decltype(fakeMotion_)>(dlsym(lib, "XTestFakeMotionEvent"));
  fakeButton_ = reinterpret_cast<decltype(fakeButton_)>(dlsym(lib, "XTestFakeButtonEvent"));
  fakeKey_ = reinterpret_cast<decltype(fakeKey_)>(dlsym(lib, "XTestFakeKeyEvent"));
  if (fakeMotion_ == nullptr || fakeButton_ == nullptr || fakeKey_ == nullptr) {
    why_ = "libXtst.so.6 lacks the XTest calls";
    return;
  }
  display_ = gdk_x11_display_get_xdisplay(display);
  available_ = true;
}

// Converts view to window, window to surface, then surface to root coordinates. With the view 40
// below the window's top and a surface transform of (10, 10), the view point (200, 140) is (200,
// 180) in the window and (210, 190) on the surface; a surface at (100, 50) on the screen gives
// (310, 240).
void XInput::moveTo(GtkWindow* window, GtkWidget* view, double x, double y) {
  graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y));
  graphene_point_t out;
  ASSERT_TRUE(gtk_widget_compute_point(view, GTK_WIDGET(window), &in, &out));
  double sx = 0;
  double sy = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(window), &sx, &sy);
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  auto* dpy = static_cast<Display*>(display_);
  int rx = 0;
  int ry = 0;
  ::Window child = 0;
  XTranslateCoordinates(dpy, gdk_x11_surface_get_xid(surface), DefaultRootWindow(dpy),
                        static_cast<int>(out.x + sx), static_cast<int>(out.y + sy), &rx, &ry,
                        &child);
  fakeMotion_(display_, -1, rx, ry, 0);
  XFlush(dpy);
}

void XInput::moveToRoot(int x, int y) {
  fakeMotion_(display_, -1, x, y, 0);
  XFlush(static_cast<Display*>(display_));
}

void XInput::button(int button, bool press) {
  fakeButton_(display_, static_cast<unsigned>(button), press ? 1 : 0, 0);
  XFlush(static_cast<Display*>(display_));
}

// Presses the physical key that carries the keysym and adds no modifier: "A" and "a" reach the
// same key, so a caller wanting the capital holds Shift around it.
void XInput::key(const char* keysym, bool press) {
  auto* dpy = static_cast<Display*>(display_);
  KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(keysym));
  fakeKey_(display_, code, press ? 1 : 0, 0);
  XFlush(dpy);
}

void HostTest::SetUp() {
  // Each test starts from an empty Downloads folder.
  std::filesystem::remove_all(gDownloads);
  std::filesystem::create_directories(gDownloads);
  context_ = buildAppContext(buildConfig(), kestrow_fixture_ui());
}

void HostTest::TearDown() {
  if (host_) spinFor(50);  // violations still on their way
  if (!expectCspViolations_) {
    for (const auto& v : cspViolations_) ADD_FAILURE() << "content-security-policy violation: " << v;
  }
  // The handler holds a bare pointer to cspViolations_, so it is cut off before the fixture goes,
  // and while host_ can still supply the manager.
  if (host_) g_signal_handlers_disconnect_by_data(host_->contentManager(), &cspViolations_);
  host_.reset();
  spinFor(50);
}

void HostTest::open(const std::string& url) {
  gtk::HostWindowOptions options;
  options.url = url;
  // Addresses handed out by the window are recorded and reported as opened; nothing is launched.
  options.openUri = [this](const std::string& address) -> Expected<Unit> {
    opened_.push_back(address);
    return Unit{};
  };
  options.observer = [this](const BridgeRequest& request, const BridgeResponse& response) {
    calls_.push_back({request.command, request.argsJson, request.origin, response.ok,
                      response.ok ? response.value.dump() : response.error});
  };
  auto created = gtk::HostWindow::create(nullptr, context_, options);
  ASSERT_TRUE(created.ok()) << created.error();
  host_ = std::move(created).value();
  // Before the first page is parsed (the load has only been asked for).
  WebKitUserContentManager* manager = host_->contentManager();
  // Connected before the handler is registered, so no early message is missed. The name must match
  // the one in the probe script, and the handler and script must share kBridgeWorld, since a
  // handler is visible only in its own world.
  g_signal_connect(manager, "script-message-received::kestrowCspProbe",
                   G_CALLBACK(onCspViolation), &cspViolations_);
  webkit_user_content_manager_register_script_message_handler(manager, "kestrowCspProbe",
                                                              kBridgeWorld);
  WebKitUserScript* probe = webkit_user_script_new_for_world(
      kCspProbeScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, probe);
  webkit_user_script_unref(probe);
  host_->present();
  ASSERT_TRUE(spinUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(host_->window())); }));
  waitLoaded(url);
}

// The prefix keeps a page that was there before from counting as the new one; the empty default
// accepts any address. readyState comes back as JSON, hence the quotes in the comparison.
void HostTest::waitLoaded(const std::string& expectedUrlPrefix) {
  bool loaded = spinUntil(
      [&] {
        if (webkit_web_view_is_loading(host_->view())) return false;
        const char* uri = webkit_web_view_get_uri(host_->view());
        if (uri == nullptr || std::string(uri).rfind(expectedUrlPrefix, 0) != 0) return false;
        return js("return document.readyState", 5000) == "\"complete\"";
      },
      30000);
  ASSERT_TRUE(loaded) << "page did not load: " << expectedUrlPrefix;
  // Let layout and the first frame settle.
  spinFor(150);
}

// With the default limit a stuck script can hold the caller for 20 s plus 60 s, and the answer is
// still the timeout even if the result lands in that second wait.
std::string HostTest::js(const std::string& body, int timeoutMs) {
  JsResult result;
  webkit_web_view_call_async_javascript_function(host_->view(), body.c_str(), -1, nullptr, nullptr,
                                                 nullptr, nullptr, onJsFinished, &result);
  if (!spinUntil([&] { return result.done; }, timeoutMs)) {
    // The callback still owns `result`: keep spinning until it lands.
    spinUntil([&] { return result.done; }, 60000);
    return "!error: timeout";
  }
  return result.value;
}

std::vector<RecordedCall> HostTest::callsOf(const std::string& command) const {
  std::vector<RecordedCall> out;
  for (const auto& c : calls_) {
    if (c.command == command) out.push_back(c);
  }
  return out;
}

void HostTest::bridgeBarrier() {
  EXPECT_EQ(js("return await window.__KESTROW_HOST__.invoke('app_version', {})"), "\"0.2.18\"");
}

// Spins between the move and the press so the window handles the motion first. The button stays
// down until release(), which doesn't move the pointer.
void HostTest::press(double x, double y, int button) {
  XInput& input = XInput::get();
  ASSERT_TRUE(input.available()) << input.why();
  input.moveTo(host_->window(), GTK_WIDGET(host_->view()), x, y);
  spinFor(60);
  input.button(button, true);
}

void HostTest::release(int button) {
  XInput::get().button(button, false);
  spinFor(60);
}

void HostTest::click(double x, double y, int button) {
  press(x, y, button);
  spinFor(60);
  release(button);
}

}  // namespace kestrow::test

// The test process runs with its own HOME, XDG folders and Downloads folder.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs neither a display nor a scratch home, so it ends here before either is
  // set up.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

  namespace fs = std::filesystem;
  std::string tmpl = (fs::temp_directory_path() / "kestrow-gui-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) return 1;
  fs::path home = tmpl;
  fs::create_directories(home / ".config");
  fs::create_directories(home / ".local/share");
  fs::create_directories(home / ".cache");
  kestrow::test::gDownloads = (home / "Downloads-test").string();
  std::ofstream(home / ".config/user-dirs.dirs")
      << "XDG_DOWNLOAD_DIR=\"" << kestrow::test::gDownloads << "\"\n";
  // Set before GTK starts, because GLib remembers the user folders it has looked up; the reload
  // below makes it read the Downloads entry just written.
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
  g_reload_user_special_dirs_cache();

  if (!gtk_init_check()) {
    std::fprintf(stderr, "cannot open a display: the host tests run under Xvfb (DISPLAY)\n");
    return 1;
  }
  int status = RUN_ALL_TESTS();
  // The web processes may still be writing their storage while they shut down: removing the
  // scratch home races with them, so try a few times and never let the clean-up fail the run.
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::error_code ec;
    // The error_code form doesn't throw. Five failed attempts add about one second in total.
    fs::remove_all(home, ec);
    if (!ec) break;
    g_usleep(200 * 1000);
  }
  return status;
}
