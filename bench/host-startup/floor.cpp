// The floor of the host start-up benchmark: a bare WebKitGTK 6 window that loads the same
// index.html as the host, served straight from the interface build folder under a minimal URI
// scheme (absolute "/assets/…" paths need an origin; file:// would break them). No bridge, no
// packaged table, no Brotli, no page scripts but the first-paint probe the host also uses.
//
//   floor DIST_FOLDER     prints "first-paint fcp <epoch ms>" at the first contentful paint
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "kestrow/scripts.h"

#include <cstdio>
#include <string>

namespace {

// Set once by main before the application runs, then only read by serve, which appends the request
// path to it. The path brings its own leading slash.
std::string gRoot;

// Picks the content type from the end of the path. The match is case-sensitive, and anything
// unlisted goes out as application/octet-stream.
const char* typeFor(const std::string& path) {
  auto ends = [&](const char* e) {
    std::string s(e);
    // The size test must come first: for "/a" against ".html", 2 - 5 would wrap around and compare
    // would throw.
    return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
  };
  if (ends(".html")) return "text/html";
  if (ends(".js") || ends(".mjs")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".json")) return "application/json";
  if (ends(".woff2")) return "font/woff2";
  if (ends(".woff")) return "font/woff";
  if (ends(".ttf")) return "font/ttf";
  return "application/octet-stream";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  std::string file = gRoot + path;
  // A path that is no regular file, such as a client-side route, gets index.html. The path is
  // changed along with the file because typeFor reads the path, and the page must go out as
  // text/html.
  if (!g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)) {
    file = gRoot + "/index.html";
    path = "/index.html";
  }
  gchar* data = nullptr;
  gsize size = 0;
  if (!g_file_get_contents(file.c_str(), &data, &size, nullptr)) {
    GError* error = g_error_new_literal(g_quark_from_static_string("floor"), 404, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The stream takes over data and releases it with g_free, so it is not freed here.
  GInputStream* stream =
      g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), g_free);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_content_type(response, typeFor(path));
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void onProbe(WebKitUserContentManager*, JSCValue* value, gpointer) {
  char* text = jsc_value_to_string(value);
  std::printf("first-paint %s\n", text);
  // Stdout is fully buffered when piped, and the window stays open after the paint, so without the
  // flush a waiting reader would not see the line.
  std::fflush(stdout);
  g_free(text);
}

void activate(GtkApplication* app, gpointer) {
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "floor", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "floor");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "floor");
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // Connected before the handler is registered, so no message can arrive unheard. The detail after
  // "::" must equal the handler name below.
  g_signal_connect(manager, "script-message-received::kestrowBench", G_CALLBACK(onProbe), nullptr);
  webkit_user_content_manager_register_script_message_handler(manager, "kestrowBench", "probe");
  // Injected at document start so the probe is in place before anything is painted. It runs in the
  // script world "probe", the same world the message handler is registered for; with different
  // names the message would not arrive.
  WebKitUserScript* script = webkit_user_script_new_for_world(
      kestrow::kFirstPaintScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, "probe", nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  // Both properties can only be set at construction, hence g_object_new with properties.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", manager, nullptr));
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 832);
  gtk_window_set_child(GTK_WINDOW(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://app/");
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIST_FOLDER\n", argv[0]);
    return 2;
  }
  gRoot = argv[1];
  // Non-unique, so a second run activates its own window instead of handing over to a process
  // already running.
  GtkApplication* app = gtk_application_new("dev.halcyr.kestrow.floor", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(activate), nullptr);
  // Only the program name is passed on: GApplication would take the folder argument for a file to
  // open, which this application does not handle.
  char* runArgv[] = {argv[0], nullptr};
  int status = g_application_run(G_APPLICATION(app), 1, runArgv);
  g_object_unref(app);
  return status;
}
