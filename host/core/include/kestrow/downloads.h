// Downloads the interface starts in the window (an anchor with `download`, an attachment): the
// name each lands under in the Downloads folder, the file reserved for it, and what the window
// tells the operator afterwards.
#pragma once

#include <string>
#include <string_view>

#include "kestrow/expected.h"
#include "kestrow/png_save.h"

namespace kestrow {

/// Cleaned and numbered like a diagram PNG, except that an empty name falls back to "download"
/// and a name without an extension is numbered "{stem} ({n})" (nothing calls it a PNG).
inline constexpr FileNaming kDownloadNaming{"download", ""};

/// The name a download lands under, from the name the page or the answer suggested.
inline std::string cleanDownloadName(std::string_view suggested) {
  return cleanFileName(suggested, kDownloadNaming);
}

/// Reserves the download's file: the first free candidate of the cleaned `suggested` name in
/// the Downloads folder, created empty and atomically, so the download never replaces a file
/// that was there and two downloads never share one. Errors read "no downloads dir: …" or
/// "write failed: …", as those of save_diagram_png.
Expected<std::string> reserveDownload(std::string_view suggested,
                                      const DownloadsDirFn& downloadsDir);

/// The window's notice once the file is complete: `Saved “summary (1).md” in /home/u/Downloads`.
std::string downloadSavedNotice(std::string_view path);

/// The window's notice when a download failed: `Download of “summary.md” failed: <reason>`.
std::string downloadFailedNotice(std::string_view name, std::string_view reason);

}  // namespace kestrow
