/*
 * Builds and runs the main window: a web view that fills it, with window buttons and a download
 * notice laid over the page. create checks the address and the navigation rules, then build
 * assembles the widgets and starts the load last. From then on GTK and WebKit call the static
 * handlers, which get the HostWindow as their data pointer. Page calls come in through
 * onBridgeMessage to the bridge, navigations and answers pass through onDecidePolicy, and window
 * drags are shared between startDragging and onPointerEvent through press_.
 */
#include "host_window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "kestrow/scripts.h"
#include "kestrow/url.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

namespace kestrow::gtk {
namespace {

// The selectors depend on the classes and structure that build and buildNotice set up, and
// "failed" is switched by showNotice, so a class renamed here must be renamed there too. The
// button icons are transparent until the pointer is over the group.
constexpr const char* kWindowCss = R"CSS(
windowcontrols.kestrow-controls { padding: 0; margin: 0; border-spacing: 8px; }
windowcontrols.kestrow-controls > button {
  min-width: 12px; min-height: 12px; padding: 0; margin: 0;
  border-radius: 9999px; border: none; box-shadow: none; background-image: none;
}
windowcontrols.kestrow-controls > button image { -gtk-icon-size: 8px; opacity: 0; color: rgba(0,0,0,0.6); }
windowcontrols.kestrow-controls:hover > button image { opacity: 1; }
windowcontrols.kestrow-controls > button.close { background-color: #ff5f57; }
windowcontrols.kestrow-controls > button.minimize { background-color: #febc2e; }
windowcontrols.kestrow-controls > button.maximize { background-color: #28c840; }
window.kestrow-main, window.kestrow-main.csd { background-color: #0b0d12; }
box.kestrow-notice {
  padding: 8px 8px 8px 14px; border-radius: 10px; border: 1px solid rgba(255,255,255,0.14);
  background-color: #161a22; color: #e6e9ef; box-shadow: 0 6px 24px rgba(0,0,0,0.45);
}
box.kestrow-notice.failed { border-color: #e5484d; }
box.kestrow-notice > button { min-width: 24px; min-height: 24px; padding: 0; }
/* Without a compositor GTK draws a solid frame inside the window: keep the page edge to edge. */
window.kestrow-main.solid-csd { padding: 0; margin: 0; border-width: 0; box-shadow: none; }
)CSS";

// A property that is missing or not a string reads as empty text, so a message with command 5
// arrives with an empty command. The script value and the C string are both released here; the
// result is a copy.
std::string propertyText(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string text;
  if (value != nullptr && jsc_value_is_string(value)) {
    char* s = jsc_value_to_string(value);
    text = s;
    g_free(s);
  }
  if (value != nullptr) g_object_unref(value);
  return text;
}

// What serveScheme needs for each request. The scheme registration owns it and deletes it through
// its destroy callback, and the shared pointer keeps the packaged files alive as long as that.
struct SchemeData {
  std::string host;
  std::shared_ptr<const PackagedFiles> files;
  std::string contentSecurityPolicy;
};

// Answers one request for the private scheme from the packaged files. Only the path takes part in
// the lookup, so "/app.js?v=2" is served as "/app.js". parseUrl lowers the host's case, so the
// configured private host must be in lower case to match. An unknown host or a failed lookup ends
// the request with an error instead of a response.
void serveScheme(WebKitURISchemeRequest* request, gpointer data) {
  auto* scheme = static_cast<SchemeData*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto parts = parseUrl(uri != nullptr ? uri : "");
  GQuark domain = g_quark_from_static_string("kestrow-asset-error");
  if (!parts || parts->host != scheme->host) {
    GError* error = g_error_new(domain, 404, "asset not found: unknown host in %s", uri);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto served = scheme->files->serve(parts->path);
  if (!served) {
    GError* error = g_error_new_literal(domain, 404, served.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  ServedAsset& asset = served.value();
  // g_bytes_new copies the data, so the stream can still be read after served is gone. The
  // response holds the stream and the stream holds the bytes, which lets all three local
  // references be dropped at the end.
  GBytes* bytes = g_bytes_new(asset.bytes.data(), asset.bytes.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset.bytes.size()));
  webkit_uri_scheme_response_set_content_type(response, asset.contentType.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  // Also as headers, so page scripts see them on fetch() answers, with the interface's
  // content-security policy.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset.contentType.c_str());
  soup_message_headers_append(headers, "Content-Length",
                              std::to_string(asset.bytes.size()).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy",
                              scheme->contentSecurityPolicy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// "Content-Disposition: attachment" (any parameters): the answer is meant to be saved.
bool isAttachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers =
      response != nullptr ? webkit_uri_response_get_http_headers(response) : nullptr;
  if (headers == nullptr) return false;
  char* disposition = nullptr;
  if (!soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) return false;
  // Just the disposition type is compared, without regard to case: "ATTACHMENT; filename=a.txt"
  // counts, "inline; filename=a.txt" does not.
  bool attachment = g_ascii_strcasecmp(disposition, "attachment") == 0;
  g_free(disposition);
  return attachment;
}

// Adds one script that runs at document start, before the page's own scripts. A null world means
// the page's own world, and the two null lists put no limit on the addresses it runs for. The
// manager keeps its own reference, so the local one is released.
void addScript(WebKitUserContentManager* manager, const char* source,
               WebKitUserContentInjectedFrames frames, const char* world) {
  WebKitUserScript* script =
      world == nullptr
          ? webkit_user_script_new(source, frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                   nullptr, nullptr)
          : webkit_user_script_new_for_world(source, frames,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// The style provider belongs to the display and so serves all windows on it; adding it once is
// enough. Without a display the flag stays unset, and a later call tries again.
void installCssOnce() {
  static bool installed = false;
  if (installed) return;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, kWindowCss, -1);
  gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
  installed = true;
}

}  // namespace

void registerPrivateScheme(WebKitWebContext* context, const HostConfig& config,
                           std::shared_ptr<const PackagedFiles> files) {
  auto* data = new SchemeData{config.privateHost, std::move(files), contentSecurityPolicy(config)};
  webkit_web_context_register_uri_scheme(context, config.privateScheme.c_str(), serveScheme, data,
                                         [](gpointer p) { delete static_cast<SchemeData*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Treated as secure, the scheme's content raises no mixed-content warnings inside https pages.
  // The CORS registration below lets cross-origin requests be made to it.
  webkit_security_manager_register_uri_scheme_as_secure(security, config.privateScheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                              config.privateScheme.c_str());
}

HostWindow::HostWindow(const AppContext& context, HostWindowOptions options)
    : context_(context), options_(std::move(options)), label_(context.config.mainWindow.label) {
  registerHostCommands(bridge_, context_.config, *this);
  bridge_.setPermissions(context_.permissions);
  if (options_.observer) bridge_.setObserver(options_.observer);
}

Expected<std::unique_ptr<HostWindow>> HostWindow::create(GtkApplication* app,
                                                         const AppContext& context,
                                                         HostWindowOptions options) {
  // 1. Parse the address as a URL.
  std::string url = options.url.empty() ? mainWindowUrl(context.config) : options.url;
  // The parts are needed here just to prove that the text parses. The address was copied before
  // options is moved into the window, because options.url can't be relied on after that.
  auto parts = parseUrl(url);
  if (!parts) return makeError("the window address is not a URL: \"" + url + "\"");
  std::unique_ptr<HostWindow> host(new HostWindow(context, std::move(options)));
  host->startUrl_ = url;
  try {
    host->navigation_ = resolveNavigationRules(context.config, url);
  } catch (const std::exception& e) {
    // Returning here destroys a host whose build has not run, which is one reason the destructor
    // tests its pointers for null.
    return makeError(e.what());
  }
  // 2.-4. Create the window with its web view and start-up scripts.
  host->build(app);
  return host;
}

void HostWindow::build(GtkApplication* app) {
  const WindowConfig& wc = context_.config.mainWindow;
  installCssOnce();

  window_ = GTK_WINDOW(app != nullptr ? gtk_application_window_new(app) : gtk_window_new());
  // GTK has its own reference to a top-level window and drops it when the window is destroyed.
  // This extra one keeps window_ usable after the user closes the window, until the destructor
  // releases it.
  g_object_ref_sink(window_);
  gtk_window_set_title(window_, wc.title.c_str());
  gtk_widget_set_name(GTK_WIDGET(window_), wc.label.c_str());
  gtk_widget_add_css_class(GTK_WIDGET(window_), "kestrow-main");
  gtk_window_set_default_size(window_, wc.width, wc.height);
  gtk_window_set_resizable(window_, TRUE);
  // A client-side title area without a visible title bar: the page is drawn up to the top edge
  // and the title text is not shown.
  GtkWidget* titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_visible(titlebar, FALSE);
  gtk_window_set_titlebar(window_, titlebar);

  webContext_ = webkit_web_context_new();
  registerPrivateScheme(webContext_, context_.config, context_.files);

  contentManager_ = webkit_user_content_manager_new();
  installScripts();

  // The web context and the content manager can be given to a web view only while it is
  // constructed, so both are made first and passed as properties here.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext_,
                                       "user-content-manager", contentManager_, nullptr));
  g_object_ref_sink(view_);
  gtk_widget_set_hexpand(GTK_WIDGET(view_), TRUE);
  gtk_widget_set_vexpand(GTK_WIDGET(view_), TRUE);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(view_, "create", G_CALLBACK(onCreate), this);

  // The content is at least 900 x 600; the window cannot be made smaller.
  GtkWidget* overlay = gtk_overlay_new();
  // This size request is also the limit that onSurfaceLayout reads back from the window's child,
  // so the minimum must stay on the overlay or both places must change.
  gtk_widget_set_size_request(overlay, wc.minWidth, wc.minHeight);
  gtk_overlay_set_child(GTK_OVERLAY(overlay), GTK_WIDGET(view_));

  // The window buttons, reachable at the top left above the page (macOS: inset 20, 20).
  GtkWidget* controls = gtk_window_controls_new(GTK_PACK_START);
  // Names before the colon belong to the start side, which is the side these controls show.
  // Setting the layout here keeps the button order independent of the desktop's own setting.
  gtk_window_controls_set_decoration_layout(GTK_WINDOW_CONTROLS(controls),
                                            "close,minimize,maximize:");
  gtk_widget_add_css_class(controls, "kestrow-controls");
  gtk_widget_set_halign(controls, GTK_ALIGN_START);
  gtk_widget_set_valign(controls, GTK_ALIGN_START);
  gtk_widget_set_margin_start(controls, wc.buttonInsetX);
  gtk_widget_set_margin_top(controls, wc.buttonInsetY);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), controls);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), buildNotice());
  gtk_window_set_child(window_, overlay);

  // Downloads the page starts land in the Downloads folder; the notice says where, or why not.
  downloads_ = std::make_unique<WindowDownloads>(
      view_, navigation_, [this] { return downloadsDir(); },
      [this](const DownloadOutcome& outcome) { showNotice(outcome); });

  // Remember the pointer press that a start_dragging call refers to.
  GtkEventController* legacy = gtk_event_controller_legacy_new();
  // In the capture phase the window sees a press before the web view does. press_ is therefore
  // already filled in when the page's mousedown script answers that press with start_dragging.
  gtk_event_controller_set_propagation_phase(legacy, GTK_PHASE_CAPTURE);
  g_signal_connect(legacy, "event", G_CALLBACK(onPointerEvent), this);
  gtk_widget_add_controller(GTK_WIDGET(window_), legacy);

  g_signal_connect(window_, "destroy", G_CALLBACK(onWindowDestroyed), this);
  g_signal_connect(window_, "realize", G_CALLBACK(onRealize), this);
  // Loading comes last, so that the scripts, the policy handlers and the download handling are in
  // place for the first page as well.
  webkit_web_view_load_uri(view_, startUrl_.c_str());
}

void HostWindow::installScripts() {
  // The bridge: a handler with reply in its own script world, its relay there, and the
  // page-side object in the page world.
  g_signal_connect(contentManager_,
                   (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                   G_CALLBACK(onBridgeMessage), this);
  // The signal is connected before the handler is registered, so a message can't arrive with
  // nobody listening. The handler exists in the bridge world; page scripts reach it through the
  // DOM events that the relay script passes on.
  webkit_user_content_manager_register_script_message_handler_with_reply(
      contentManager_, kBridgeHandler, kBridgeWorld);
  addScript(contentManager_, kBridgeRelayScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            kBridgeWorld);
  addScript(contentManager_, kBridgeObjectScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, nullptr);
  // The opener's link interception, in every page.
  addScript(contentManager_, kLinkInterceptionScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            nullptr);
  // The drag handle and the drag-region attribute, before the page's own scripts.
  addScript(contentManager_, kDragHandleScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
  addScript(contentManager_, kDragRegionScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);

  // The paint script posts to kestrowBench without testing that it exists, so the handler and the
  // script are installed together and in the same world. Without an onFirstPaint callback neither
  // is added.
  if (options_.onFirstPaint) {
    g_signal_connect(contentManager_, "script-message-received::kestrowBench",
                     G_CALLBACK(onBenchMessage), this);
    webkit_user_content_manager_register_script_message_handler(contentManager_, "kestrowBench",
                                                                kBridgeWorld);
    addScript(contentManager_, kFirstPaintScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
              kBridgeWorld);
  }
}

// Takes things down in the reverse of their use. The downloads go first, since their callbacks use
// this object and they were given the view. The timer and idle sources also carry this pointer and
// would fire on a dead object if left behind. Handlers are disconnected before the window is
// destroyed, so its destruction calls nothing back here.
HostWindow::~HostWindow() {
  downloads_.reset();
  if (noticeTimeout_ != 0) g_source_remove(noticeTimeout_);
  if (resizeGuard_ != 0) g_source_remove(resizeGuard_);
  if (press_.device != nullptr) g_object_unref(press_.device);
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_window_destroy(window_);
    g_object_unref(window_);
  }
  if (view_ != nullptr) {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_unref(view_);
  }
  if (contentManager_ != nullptr) {
    g_signal_handlers_disconnect_by_data(contentManager_, this);
    g_object_unref(contentManager_);
  }
  if (webContext_ != nullptr) g_object_unref(webContext_);
}

void HostWindow::present() { gtk_window_present(window_); }

void HostWindow::onWindowDestroyed(GtkWidget*, gpointer) {}

void HostWindow::onRealize(GtkWidget* widget, gpointer data) {
  // The surface exists from realize on, not when build runs, which is why the layout handler is
  // connected here. The HostWindow pointer is handed on as its data.
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  g_signal_connect(surface, "layout", G_CALLBACK(onSurfaceLayout), data);
}

// The window manager is told the minimum size; when something resizes the window below it all
// the same (no window manager, or one that ignores the hint), the toolkit sizes it back.
void HostWindow::onSurfaceLayout(GdkSurface*, int width, int height, gpointer data) {
  auto* self = static_cast<HostWindow*>(data);
  int minWidth = 0;
  int minHeight = 0;
  gtk_widget_get_size_request(gtk_window_get_child(self->window_), &minWidth, &minHeight);
  // Layout can run many times during one resize. A non-zero resizeGuard_ means that a correction
  // is already queued, so a burst of layouts leads to one resize, made from the idle loop and not
  // in the middle of layout.
  if ((width < minWidth || height < minHeight) && self->resizeGuard_ == 0) {
    self->resizeGuard_ = g_idle_add(
        [](gpointer p) -> gboolean {
          auto* host = static_cast<HostWindow*>(p);
          // Cleared before the work, because this source ends with the call: a later layout may
          // queue a new one, and the destructor must not remove an id that is no longer valid.
          host->resizeGuard_ = 0;
          host->enforceMinimumSize();
          return G_SOURCE_REMOVE;
        },
        self);
  }
}

gboolean HostWindow::onBridgeMessage(WebKitUserContentManager*, JSCValue* value,
                                     WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<HostWindow*>(data);
  if (!jsc_value_is_object(value)) {
    webkit_script_message_reply_return_error_message(reply, "malformed bridge message");
    return TRUE;
  }
  // The relay sends args as JSON text and fills in origin from its own world; a page's event
  // detail has no say in origin. The window's label is added on this side.
  BridgeRequest request{propertyText(value, "command"), propertyText(value, "args"),
                        propertyText(value, "origin"), self->label_};
  BridgeResponse response = self->bridge_.dispatch(request);
  if (response.ok) {
    // Invalid UTF-8 in the value is replaced; with the library's default, dump would throw, and
    // the exception would leave through a C callback. The result travels as JSON text inside a
    // string, which the relay parses again: the object {"a":1} is sent as the seven characters of
    // that text.
    std::string json =
        response.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    JSCValue* result = jsc_value_new_string(jsc_value_get_context(value), json.c_str());
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
  } else {
    webkit_script_message_reply_return_error_message(reply, response.error.c_str());
  }
  return TRUE;
}

// The text is what the paint script posted: a kind, a space and the time in milliseconds since the
// Unix epoch with one decimal, such as "fcp 1700000000123.4". It is passed on unparsed, and the C
// string is freed after the callback returns.
void HostWindow::onBenchMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
  auto* self = static_cast<HostWindow*>(data);
  char* text = jsc_value_to_string(value);
  if (self->options_.onFirstPaint) self->options_.onFirstPaint(text);
  g_free(text);
}

// Follows one press from button down to release. A press records where, when and with which device
// it happened; startDragging may then arm a move; and motion past the threshold hands the drag to
// the window system. Except for the motion that starts a move, events return FALSE and go on to
// the page.
gboolean HostWindow::onPointerEvent(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
  auto* self = static_cast<HostWindow*>(data);
  GdkEventType type = gdk_event_get_event_type(event);
  if (type == GDK_BUTTON_PRESS) {
    Press& p = self->press_;
    // press_ owns a reference to its device, which lasts until the next press replaces it or the
    // destructor drops it, so it is still set after the button is released.
    if (p.device != nullptr) g_object_unref(p.device);
    p.device = GDK_DEVICE(g_object_ref(gdk_event_get_device(event)));
    p.button = static_cast<int>(gdk_button_event_get_button(event));
    gdk_event_get_position(event, &p.x, &p.y);
    p.time = gdk_event_get_time(event);
    p.held = true;
    // A new press starts unarmed: a start_dragging call for an earlier press must not make this
    // one move the window.
    p.moveArmed = false;
  } else if (type == GDK_BUTTON_RELEASE) {
    self->press_.held = false;
    self->press_.moveArmed = false;
  } else if (type == GDK_MOTION_NOTIFY && self->press_.moveArmed && self->press_.held) {
    // start_dragging armed a move: it begins once the pointer leaves the drag threshold, as the
    // toolkit's own title bars do, so a click (and a double-click) stays a click.
    double x = 0;
    double y = 0;
    gdk_event_get_position(event, &x, &y);
    Press& p = self->press_;
    // The distance is measured from the press, not from the last motion. With a threshold of 8
    // pixels, a press at x = 100 stays a click at x = 103 and becomes a move at x = 120.
    if (gtk_drag_check_threshold(GTK_WIDGET(self->window_), static_cast<int>(p.x),
                                 static_cast<int>(p.y), static_cast<int>(x), static_cast<int>(y))) {
      // The window system takes over the pointer now, and the release may not reach this window.
      // Clearing both flags here keeps later motion from starting a second move and makes
      // startDragging refuse until the next press.
      p.moveArmed = false;
      p.held = false;
      GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(self->window_));
      gdk_toplevel_begin_move(GDK_TOPLEVEL(surface), p.device, p.button, p.x, p.y,
                              gdk_event_get_time(event));
      self->moves_++;
      return TRUE;
    }
  }
  return FALSE;
}

// TRUE tells WebKit that the decision was made here; FALSE leaves it to WebKit's default handling.
// A handler that returns TRUE must therefore have called ignore or download on the decision first.
gboolean HostWindow::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<HostWindow*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // The host opens no other window: links meant for a new window go through the opener.
      self->refusedNewWindows_++;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      return self->decideNavigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return self->decideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
  }
  return FALSE;
}

// A frame of the window is about to navigate: the navigation rules say whether it may, and an
// https address the operator followed goes to the system browser instead.
gboolean HostWindow::decideNavigation(WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  NavigationAttempt attempt;
  attempt.url = uri != nullptr ? uri : "";
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
      attempt.trigger = NavigationTrigger::kLink;
      break;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
      attempt.trigger = NavigationTrigger::kForm;
      break;
    // Reloads, back and forward steps and navigations made by scripts fall in here. Whether the
    // user acted is reported separately in userGesture.
    default:
      attempt.trigger = NavigationTrigger::kOther;
      break;
  }
  attempt.userGesture = webkit_navigation_action_is_user_gesture(action) != FALSE;
  NavigationVerdict verdict = navigation_.decide(attempt);
  if (verdict == NavigationVerdict::kAllow) return FALSE;  // WebKit's default: use
  // Counts each navigation that does not go ahead in this window, including those handed to the
  // system browser.
  refusedNavigations_++;
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  if (verdict == NavigationVerdict::kOpenExternally) {
    // A failure to open is not shown: as with the link interception, the page simply stays.
    (void)openUri(std::string(attempt.url));
  }
  return TRUE;
}

// An answer arrives. An attachment is a download and nothing else (never shown as a page), and
// only when it comes from the interface's own origins. The main frame's document is checked again
// (data: and blob: documents are made in the page and would otherwise replace the interface).
gboolean HostWindow::decideResponse(WebKitResponsePolicyDecision* decision) {
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  // Tested before the main-frame check below, so the attachment rule holds for answers in
  // subframes too.
  if (isAttachment(webkit_response_policy_decision_get_response(decision))) {
    if (navigation_.allowsDownload(uri != nullptr ? uri : "")) {
      webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
    } else {
      refusedAttachments_++;
      webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    }
    return TRUE;
  }
  // Other answers, such as subframe documents, are left to WebKit; just the document that would
  // replace the main page is checked by its address.
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return FALSE;
  if (navigation_.allowsMainFrameDocument(uri != nullptr ? uri : "")) return FALSE;
  refusedNavigations_++;
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return TRUE;
}

GtkWidget* HostWindow::onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer data) {
  // Returning null makes WebKit create no view. The refusal is added to the same counter that
  // onDecidePolicy uses for new windows.
  static_cast<HostWindow*>(data)->refusedNewWindows_++;
  return nullptr;
}

// The download notice: one line at the bottom of the page, announced to assistive technology,
// dismissed with its button. A saved file's notice goes away by itself; a failure stays until
// the operator dismisses it.
GtkWidget* HostWindow::buildNotice() {
  // The role is given at construction because a widget's accessible role can't be changed once it
  // is in use. build puts the box into the overlay, which then owns it; notice_ and noticeLabel_
  // are plain pointers into that widget tree and are not released by the destructor.
  notice_ = GTK_WIDGET(g_object_new(GTK_TYPE_BOX, "orientation", GTK_ORIENTATION_HORIZONTAL,
                                    "spacing", 10, "accessible-role", GTK_ACCESSIBLE_ROLE_ALERT,
                                    nullptr));
  gtk_widget_add_css_class(notice_, "kestrow-notice");
  gtk_widget_set_halign(notice_, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(notice_, GTK_ALIGN_END);
  gtk_widget_set_margin_bottom(notice_, 24);
  gtk_widget_set_margin_start(notice_, 24);
  gtk_widget_set_margin_end(notice_, 24);
  noticeLabel_ = gtk_label_new("");
  gtk_label_set_selectable(GTK_LABEL(noticeLabel_), TRUE);
  gtk_label_set_wrap(GTK_LABEL(noticeLabel_), TRUE);
  gtk_label_set_xalign(GTK_LABEL(noticeLabel_), 0);
  gtk_box_append(GTK_BOX(notice_), noticeLabel_);
  GtkWidget* dismiss = gtk_button_new_from_icon_name("window-close-symbolic");
  gtk_widget_set_tooltip_text(dismiss, "Dismiss");
  gtk_accessible_update_property(GTK_ACCESSIBLE(dismiss), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                 "Dismiss", -1);
  // The plus sign turns the lambda into a plain function pointer, which G_CALLBACK can cast. The
  // swapped connection passes the HostWindow as the first argument in place of the button.
  g_signal_connect_swapped(dismiss, "clicked", G_CALLBACK(+[](gpointer p) {
                             static_cast<HostWindow*>(p)->hideNotice();
                           }),
                           this);
  gtk_box_append(GTK_BOX(notice_), dismiss);
  gtk_widget_set_visible(notice_, FALSE);
  return notice_;
}

void HostWindow::showNotice(const DownloadOutcome& outcome) {
  // A timer left from an earlier notice would hide the new one. If a file is saved at 0 s and
  // another download fails at 5 s, the failure would vanish at 8 s instead of staying until it is
  // dismissed.
  if (noticeTimeout_ != 0) {
    g_source_remove(noticeTimeout_);
    noticeTimeout_ = 0;
  }
  gtk_label_set_text(GTK_LABEL(noticeLabel_), outcome.notice.c_str());
  if (outcome.ok) {
    // The same box shows each outcome in turn, so the class from an earlier failure has to be
    // taken off.
    gtk_widget_remove_css_class(notice_, "failed");
    noticeTimeout_ = g_timeout_add_seconds(
        8,
        [](gpointer p) -> gboolean {
          auto* host = static_cast<HostWindow*>(p);
          // Set to zero before hideNotice, which would otherwise remove the source that is running
          // now; the return value ends it.
          host->noticeTimeout_ = 0;
          host->hideNotice();
          return G_SOURCE_REMOVE;
        },
        this);
  } else {
    gtk_widget_add_css_class(notice_, "failed");
  }
  gtk_widget_set_visible(notice_, TRUE);
}

void HostWindow::hideNotice() {
  if (noticeTimeout_ != 0) {
    g_source_remove(noticeTimeout_);
    noticeTimeout_ = 0;
  }
  gtk_widget_set_visible(notice_, FALSE);
}

std::string HostWindow::notice() const {
  // Hiding the notice leaves the old text in the label, so visibility decides whether there is a
  // notice to report.
  if (notice_ == nullptr || !gtk_widget_get_visible(notice_)) return "";
  return gtk_label_get_text(GTK_LABEL(noticeLabel_));
}

void HostWindow::enforceMinimumSize() {
  const WindowConfig& wc = context_.config.mainWindow;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
  if (surface == nullptr) return;
  // The size is read afresh because this runs from an idle callback, and the window may have grown
  // again since the layout that queued it.
  int width = gdk_surface_get_width(surface);
  int height = gdk_surface_get_height(surface);
  if (width >= wc.minWidth && height >= wc.minHeight) return;
#ifdef GDK_WINDOWING_X11
  // An X11 window manager enforces the size hints GTK sets; without one (or when it ignores
  // them) the window is sized back here. Wayland compositors honour the minimum size.
  if (GDK_IS_X11_SURFACE(surface)) {
    Display* dpy = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    // Each dimension is raised by itself: with a minimum of 900 x 600, a window of 700 x 800
    // becomes 900 x 800. The flush below sends the request at once instead of leaving it in Xlib's
    // buffer.
    XResizeWindow(dpy, gdk_x11_surface_get_xid(surface),
                  static_cast<unsigned>(std::max(width, wc.minWidth)),
                  static_cast<unsigned>(std::max(height, wc.minHeight)));
    XFlush(dpy);
  }
#endif
}

Expected<std::string> HostWindow::downloadsDir() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (dir != nullptr && *dir != '\0') return std::string(dir);
  // Without an XDG entry, the conventional folder when it exists.
  const char* home = g_get_home_dir();
  if (home != nullptr) {
    std::string fallback = std::string(home) + "/Downloads";
    // The folder is used only if it is already there; it is not created here.
    if (g_file_test(fallback.c_str(), G_FILE_TEST_IS_DIR)) return fallback;
  }
  return makeError(
      "the user has no Downloads folder (XDG_DOWNLOAD_DIR is not set in user-dirs.dirs and "
      "~/Downloads does not exist)");
}

Expected<Unit> HostWindow::openUri(const std::string& url) {
  // A callback given in the options replaces the system launcher completely, and its result is
  // returned unchanged.
  if (options_.openUri) return options_.openUri(url);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    std::string message = error != nullptr ? error->message : "no default handler";
    if (error != nullptr) g_error_free(error);
    return makeError(message);
  }
  return Unit{};
}

// Only arms the move; onPointerEvent begins it once the pointer has gone far enough. Success
// therefore does not mean that the window moved. The call comes from the page some time after the
// press, so the button may be up again by now, and that is reported as an error.
Expected<Unit> HostWindow::startDragging() {
  if (!press_.held || press_.device == nullptr) {
    return makeError("start_dragging: no mouse button is held");
  }
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window_));
  if (surface == nullptr || !GDK_IS_TOPLEVEL(surface)) {
    return makeError("start_dragging: the window is not shown");
  }
  press_.moveArmed = true;
  return Unit{};
}

Expected<Unit> HostWindow::toggleMaximize() {
  // Both calls below are requests to the window system, and the state read here changes once they
  // are granted. Two calls in quick succession can therefore see the same state and ask for the
  // same thing.
  if (gtk_window_is_maximized(window_)) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
  return Unit{};
}

}  // namespace kestrow::gtk
