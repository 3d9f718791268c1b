// The thin GTK 4 / WebKitGTK 6 layer: the window "main", its web view, the private scheme, the
// page scripts and the bridge's message handler. Everything it decides is in the core.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>

#include "kestrow/bridge.h"
#include "kestrow/context.h"
#include "kestrow/expected.h"
#include "kestrow/navigation.h"
#include "window_downloads.h"

namespace kestrow::gtk {

struct HostWindowOptions {
  /// The address to open; empty means the configured one (mainWindowUrl).
  std::string url;
  /// Hands an address to the system browser. Empty: g_app_info_launch_default_for_uri.
  /// Tests put a fake opener that records addresses here.
  std::function<Expected<Unit>(const std::string&)> openUri;
  /// Sees every bridge call and its answer (test builds record calls through it).
  Bridge::Observer observer;
  /// Called with "fcp <epoch ms>" (or "raf …") at the page's first contentful paint.
  std::function<void(const std::string&)> onFirstPaint;
};

class HostWindow final : public Platform {
 public:
  /// The setup step: builds the window "main" on the address and loads it (not yet shown).
  static Expected<std::unique_ptr<HostWindow>> create(GtkApplication* app,
                                                      const AppContext& context,
                                                      HostWindowOptions options);
  ~HostWindow() override;
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  void present();
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  WebKitUserContentManager* contentManager() const { return contentManager_; }
  const std::string& label() const { return label_; }
  const std::string& startUrl() const { return startUrl_; }
  Bridge& bridge() { return bridge_; }
  /// How many times a page asked for a new window or web view (always refused).
  int refusedNewWindows() const { return refusedNewWindows_; }
  /// Navigations refused by the navigation rules (those handed to the opener included).
  int refusedNavigations() const { return refusedNavigations_; }
  /// How many window moves began (start_dragging arms one; it begins when the pointer moves).
  int movesBegun() const { return moves_; }
  /// Downloads refused because of where they came from (see NavigationRules::allowsDownload).
  int refusedDownloads() const { return refusedAttachments_ + downloads_->refused(); }
  /// The notice the window shows about the last download ("" when none is shown).
  std::string notice() const;

  // Platform
  Expected<std::string> downloadsDir() override;
  Expected<Unit> openUri(const std::string& url) override;
  Expected<Unit> startDragging() override;
  Expected<Unit> toggleMaximize() override;

 private:
  HostWindow(const AppContext& context, HostWindowOptions options);
  void build(GtkApplication* app);
  void installScripts();
  void enforceMinimumSize();
  GtkWidget* buildNotice();
  void showNotice(const DownloadOutcome& outcome);
  void hideNotice();

  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data);
  static gboolean onBridgeMessage(WebKitUserContentManager* manager, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer data);
  static void onBenchMessage(WebKitUserContentManager* manager, JSCValue* value, gpointer data);
  static gboolean onPointerEvent(GtkEventControllerLegacy* controller, GdkEvent* event,
                                 gpointer data);
  static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data);
  gboolean decideNavigation(WebKitNavigationPolicyDecision* decision);
  gboolean decideResponse(WebKitResponsePolicyDecision* decision);
  static GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer data);
  static void onWindowDestroyed(GtkWidget* widget, gpointer data);
  static void onRealize(GtkWidget* widget, gpointer data);
  static void onSurfaceLayout(GdkSurface* surface, int width, int height, gpointer data);

  struct Press {
    bool held = false;
    GdkDevice* device = nullptr;
    int button = 0;
    double x = 0;
    double y = 0;
    guint32 time = 0;
    bool moveArmed = false;  // start_dragging was called for this press
  };

  AppContext context_;
  HostWindowOptions options_;
  Bridge bridge_;
  std::string label_;
  std::string startUrl_;
  NavigationRules navigation_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* webContext_ = nullptr;
  WebKitUserContentManager* contentManager_ = nullptr;
  Press press_;
  int refusedNewWindows_ = 0;
  int refusedNavigations_ = 0;
  int moves_ = 0;
  int refusedAttachments_ = 0;
  guint resizeGuard_ = 0;
  std::unique_ptr<WindowDownloads> downloads_;
  GtkWidget* notice_ = nullptr;       // the download notice at the bottom of the page
  GtkWidget* noticeLabel_ = nullptr;
  guint noticeTimeout_ = 0;
};

/// Registers the private scheme "kestrow" on a web context, serving `files`.
void registerPrivateScheme(WebKitWebContext* context, const HostConfig& config,
                           std::shared_ptr<const PackagedFiles> files);

}  // namespace kestrow::gtk
