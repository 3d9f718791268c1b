/*
 * Tracks one web view's WebKit downloads from start to outcome, with a heap record per download
 * that its signal handlers share. A start that the navigation rules reject is counted and
 * cancelled; otherwise choosing the destination reserves a file for WebKit to fill. A failure
 * removes that file and reports the reason, while a finish without a failure reports the saved
 * path. The finish handler then frees the record, and the destructor frees those still running.
 */
#include "window_downloads.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <utility>

namespace kestrow::gtk {

struct WindowDownloads::Active {
  WindowDownloads* owner;
  WebKitDownload* download;
  std::string name;      // the cleaned name, for the failure notice
  std::string reserved;  // the file reserved for it, until it is complete
  std::string failure;   // our own reason, when we stopped it
  bool refused = false;
  bool failed = false;
};

WindowDownloads::WindowDownloads(WebKitWebView* view, const NavigationRules& rules,
                                 DownloadsDirFn downloadsDir, Report report)
    : view_(view),
      session_(webkit_web_view_get_network_session(view)),
      rules_(rules),
      downloadsDir_(std::move(downloadsDir)),
      report_(std::move(report)) {
  // Holds a reference so the destructor can still disconnect from the session, even if the view
  // has gone by then.
  g_object_ref(session_);
  g_signal_connect(session_, "download-started", G_CALLBACK(onStarted), this);
}

WindowDownloads::~WindowDownloads() {
  g_signal_handlers_disconnect_by_data(session_, this);
  g_object_unref(session_);
  for (Active* active : active_) {
    // Disconnecting comes before the cancel, so the resulting failure signal cannot reach a record
    // about to be deleted or report to a window being torn down.
    g_signal_handlers_disconnect_by_data(active->download, active);
    webkit_download_cancel(active->download);
    if (!active->reserved.empty()) g_unlink(active->reserved.c_str());
    g_object_unref(active->download);
    delete active;
  }
}

void WindowDownloads::onStarted(WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
  auto* self = static_cast<WindowDownloads*>(data);
  // The session may be shared: only this window's downloads are ours.
  if (webkit_download_get_web_view(download) != self->view_) return;
  // The added reference keeps the download pointer valid until the record is freed.
  auto* active = new Active{self, WEBKIT_DOWNLOAD(g_object_ref(download))};
  self->active_.push_back(active);
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), active);
  g_signal_connect(download, "failed", G_CALLBACK(onFailed), active);
  g_signal_connect(download, "finished", G_CALLBACK(onFinished), active);

  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (!self->rules_.allowsDownload(uri != nullptr ? uri : "")) {
    // Set before the cancel because onFailed reads it to stay silent; the record is not touched
    // after the cancel.
    active->refused = true;
    self->refused_++;
    webkit_download_cancel(download);
  }
}

gboolean WindowDownloads::onDecideDestination(WebKitDownload* download, const char* suggested,
                                              gpointer data) {
  auto* active = static_cast<Active*>(data);
  if (active->refused) return TRUE;  // cancelled already: no destination
  WindowDownloads* self = active->owner;
  std::string name = suggested != nullptr ? suggested : "";
  active->name = cleanDownloadName(name);
  auto reserved = reserveDownload(name, self->downloadsDir_);
  if (!reserved) {
    // Stored before the cancel so that onFailed reports this reason rather than WebKit's
    // cancellation error.
    active->failure = reserved.error();
    webkit_download_cancel(download);
    return TRUE;
  }
  active->reserved = reserved.value();
  // The reserved (empty) file is ours: the download fills it.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, active->reserved.c_str());
  return TRUE;
}

void WindowDownloads::onFailed(WebKitDownload*, GError* error, gpointer data) {
  auto* active = static_cast<Active*>(data);
  active->failed = true;
  if (!active->reserved.empty()) {
    g_unlink(active->reserved.c_str());
    // Clearing the path stops the destructor from unlinking it a second time, when another file
    // could have taken that name.
    active->reserved.clear();
  }
  if (active->refused) return;  // not the operator's download: nothing to tell
  std::string reason = !active->failure.empty() ? active->failure
                       : error != nullptr       ? error->message
                                                : "unknown error";
  // The name is still empty if the download failed before a destination was asked for.
  std::string name = active->name.empty() ? cleanDownloadName("") : active->name;
  if (active->owner->report_)
    active->owner->report_({false, "", downloadFailedNotice(name, reason)});
}

void WindowDownloads::onFinished(WebKitDownload* download, gpointer data) {
  auto* active = static_cast<Active*>(data);
  WindowDownloads* self = active->owner;
  // WebKit emits "finished" after "failed" too, so without this flag a failed download would also
  // be reported as saved.
  if (!active->failed) {
    const char* destination = webkit_download_get_destination(download);
    std::string path = destination != nullptr ? destination : active->reserved;
    if (self->report_) self->report_({true, path, downloadSavedNotice(path)});
  }
  self->forget(active);
}

void WindowDownloads::forget(Active* active) {
  g_signal_handlers_disconnect_by_data(active->download, active);
  active_.erase(std::remove(active_.begin(), active_.end(), active), active_.end());
  g_object_unref(active->download);
  delete active;
}

}  // namespace kestrow::gtk
