#include "app.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop_actions.h"
#include "host_window.h"
#include "kestrow/context.h"
#include "kestrow/options.h"

namespace kestrow::gtk {
namespace {

struct HostState {
  const AppContext* context = nullptr;
  HostWindowOptions windowOptions;
  std::unique_ptr<HostWindow> window;
  std::string setupError;
};

// The setup step: runs once the event loop is ready and creates the main window.
void onActivate(GtkApplication* app, gpointer data) {
  auto* state = static_cast<HostState*>(data);
  if (state->window) {
    state->window->present();
    return;
  }
  // Ctrl+Q quits and Ctrl+W closes the window (the toolkit's form of the default menu's items).
  installDesktopActions(app);
  auto created = HostWindow::create(app, *state->context, state->windowOptions);
  if (!created) {
    state->setupError = created.error();
    g_application_quit(G_APPLICATION(app));
    return;
  }
  state->window = std::move(created).value();
  installWindowActions(GTK_APPLICATION_WINDOW(state->window->window()));
  state->window->present();
}

}  // namespace

int runHost(int argc, char** argv, PackagedTable packagedInterface) {
  HostConfig config = buildConfig();
  std::string program = argc > 0 ? argv[0] : "kestrow";
  if (auto slash = program.rfind('/'); slash != std::string::npos) program.erase(0, slash + 1);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const char* envUrl = std::getenv("KESTROW_URL");
  Options options = parseOptions(args, envUrl != nullptr ? envUrl : "", privateRootUrl(config));
  if (!options.error.empty()) {
    std::cerr << program << ": " << options.error << "\nTry '" << program << " --help'.\n";
    return 2;
  }
  if (options.help) {
    std::cout << helpText(program);
    return 0;
  }
  if (options.version) {
    std::cout << versionText();
    return 0;
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0')) {
    std::cerr << program
              << ": no display: neither DISPLAY nor WAYLAND_DISPLAY is set, so the window cannot "
                 "open (open the interface in a browser instead, or run under Xvfb)\n";
    return 1;
  }

  // 1. The application builder with the toolkit defaults.
  GtkApplication* app =
      gtk_application_new(config.bundleIdentifier.c_str(), G_APPLICATION_NON_UNIQUE);
  HostState state;
  // 2. The external-link opener with link interception switched on (its script and its
  //    open_url command are part of every window's bridge), and
  // 3. the bridge command handler: both are set up by the window's bridge (HostWindow), which
  //    registers the host's commands and the permission set of the context.
  if (options.reportFirstPaint) {
    state.windowOptions.onFirstPaint = [](const std::string& report) {
      std::printf("first-paint %s\n", report.c_str());
      std::fflush(stdout);
    };
  }
  state.windowOptions.url = options.url;
  // 4. The setup step.
  g_signal_connect(app, "activate", G_CALLBACK(onActivate), &state);

  // 5. The application context, built on the start-up thread (8 MiB stack) while this thread
  //    waits. A failure there exits with status 101.
  AppContext context = buildAppContextOnStartupThread(config, packagedInterface);
  state.context = &context;

  // 6. Run the application on the main thread until it quits.
  char* runArgv[] = {argv[0], nullptr};
  int status = g_application_run(G_APPLICATION(app), 1, runArgv);
  state.window.reset();
  g_object_unref(app);
  if (!state.setupError.empty()) {
    std::cerr << program << ": error while running the application: " << state.setupError << "\n";
    return 1;
  }
  if (status != 0) {
    std::cerr << program << ": error while running the application: the event loop ended with "
              << "status " << status << "\n";
  }
  return status;
}

}  // namespace kestrow::gtk
