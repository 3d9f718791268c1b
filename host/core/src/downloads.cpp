/*
 * Reserves files for downloads and words the notices about their outcome.
 */
#include "kestrow/downloads.h"

namespace kestrow {

Expected<std::string> reserveDownload(std::string_view suggested,
                                      const DownloadsDirFn& downloadsDir) {
  auto dir = downloadsDir();
  if (!dir) return makeError("no downloads dir: " + dir.error());
  auto path = reserveNumbered(dir.value(), cleanDownloadName(suggested), kDownloadNaming);
  if (!path) return makeError("write failed: " + path.error());
  // The path is returned as raw bytes, since a lossy conversion could name a different file; the
  // notices convert their own text.
  return std::move(path.value());
}

std::string downloadSavedNotice(std::string_view path) {
  std::string text = utf8Lossy(path);
  std::size_t slash = text.rfind('/');
  if (slash == std::string::npos) return "Saved \u201c" + text + "\u201d";
  // "/tmp/a.txt" reads as a.txt in /tmp. For "/a.txt" the part before the slash is empty, so the
  // root is written out.
  std::string dir = slash == 0 ? "/" : text.substr(0, slash);
  return "Saved \u201c" + text.substr(slash + 1) + "\u201d in " + dir;
}

std::string downloadFailedNotice(std::string_view name, std::string_view reason) {
  return "Download of \u201c" + utf8Lossy(name) + "\u201d failed: " + utf8Lossy(reason);
}

}  // namespace kestrow
