// Downloads started by the page of one web view (an anchor with `download`, an attachment
// answer), through WebKit's own download handling: each is checked against the navigation
// rules, lands in the Downloads folder under a reserved, numbered name, and its outcome is
// reported for the window to show.
#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <string>
#include <vector>

#include "kestrow/downloads.h"
#include "kestrow/navigation.h"

namespace kestrow::gtk {

struct DownloadOutcome {
  bool ok = false;
  /// The saved file's full path (ok), else empty.
  std::string path;
  /// What the window tells the operator: where the file went, or why it failed.
  std::string notice;
};

class WindowDownloads final {
 public:
  using Report = std::function<void(const DownloadOutcome&)>;

  /// Follows the downloads of `view` (on its network session) from now on. `rules` must outlive
  /// this object.
  WindowDownloads(WebKitWebView* view, const NavigationRules& rules, DownloadsDirFn downloadsDir,
                  Report report);
  /// Downloads still running are cancelled and their reserved files removed.
  ~WindowDownloads();
  WindowDownloads(const WindowDownloads&) = delete;
  WindowDownloads& operator=(const WindowDownloads&) = delete;

  /// Downloads refused because of where they came from (opaque origins, data:, foreign).
  int refused() const { return refused_; }

 private:
  struct Active;

  static void onStarted(WebKitNetworkSession* session, WebKitDownload* download, gpointer data);
  static gboolean onDecideDestination(WebKitDownload* download, const char* suggested,
                                      gpointer data);
  static void onFailed(WebKitDownload* download, GError* error, gpointer data);
  static void onFinished(WebKitDownload* download, gpointer data);
  void forget(Active* active);

  WebKitWebView* view_;
  WebKitNetworkSession* session_;
  const NavigationRules& rules_;
  DownloadsDirFn downloadsDir_;
  Report report_;
  std::vector<Active*> active_;
  int refused_ = 0;
};

}  // namespace kestrow::gtk
