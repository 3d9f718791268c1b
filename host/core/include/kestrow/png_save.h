// save_diagram_png: name cleaning, numbering and the atomic create-if-absent write. Downloads
// of the window land under the same rules (with their own fallback name, see downloads.h).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "kestrow/expected.h"

namespace kestrow {

/// What a kind of saved file is called when its name says too little.
struct FileNaming {
  /// The name when nothing is left after cleaning.
  const char* fallback;
  /// The extension numbering gives a name without one; empty: "{stem} ({n})" without a dot.
  const char* defaultExt;
};
inline constexpr FileNaming kDiagramNaming{"diagram.png", "png"};

/// Keeps A-Z, a-z, 0-9, "-", "_" and "."; strips dots at both ends; the fallback when empty.
std::string cleanFileName(std::string_view name, const FileNaming& naming);
inline std::string cleanDiagramName(std::string_view name) {
  return cleanFileName(name, kDiagramNaming);
}

struct NameParts {
  std::string stem;
  std::string ext;
};
/// Stem and extension around the last "."; a name without "." (or whose only "." is first)
/// has the whole name as stem and the naming's default extension.
NameParts splitDiagramName(const std::string& cleaned, const FileNaming& naming = kDiagramNaming);

/// Candidate n: n == 0 is the cleaned name itself, otherwise "{stem} ({n}).{ext}" (or
/// "{stem} ({n})" when the extension is empty).
std::string candidateName(const std::string& cleaned, unsigned n,
                          const FileNaming& naming = kDiagramNaming);

/// Replaces bytes that are not valid UTF-8 with U+FFFD.
std::string utf8Lossy(std::string_view bytes);

/// Creates a new file in `dir` under the first free candidate name, atomically (O_CREAT|O_EXCL,
/// moving to the next number while the name is taken), and writes `bytes`. Returns the full
/// path; the error text is the reason alone.
Expected<std::string> createNumbered(const std::string& dir, const std::string& cleaned,
                                     std::span<const std::uint8_t> bytes,
                                     const FileNaming& naming = kDiagramNaming);

/// Creates a new empty file in `dir` under the first free candidate name, atomically as above,
/// for a writer that fills it later (a download). Returns the full path.
Expected<std::string> reserveNumbered(const std::string& dir, const std::string& cleaned,
                                      const FileNaming& naming);

/// The Downloads folder, or the reason there is none.
using DownloadsDirFn = std::function<Expected<std::string>()>;

/// The whole command: its result is the written path, its error one of the three texts
/// "invalid png payload: …", "no downloads dir: …", "write failed: …".
Expected<std::string> saveDiagramPng(std::string_view name, std::string_view dataBase64,
                                     const DownloadsDirFn& downloadsDir);

}  // namespace kestrow
