// save_diagram_png: name cleaning, numbering and the atomic create-if-absent write.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "kestrow/expected.h"

namespace kestrow {

/// Keeps A-Z, a-z, 0-9, "-", "_" and "."; strips dots at both ends; "diagram.png" when empty.
std::string cleanDiagramName(std::string_view name);

struct NameParts {
  std::string stem;
  std::string ext;
};
/// Stem and extension around the last "."; a name without "." (or whose only "." is first)
/// has the whole name as stem and "png" as extension.
NameParts splitDiagramName(const std::string& cleaned);

/// Candidate n: n == 0 is the cleaned name itself, otherwise "{stem} ({n}).{ext}".
std::string candidateName(const std::string& cleaned, unsigned n);

/// Replaces bytes that are not valid UTF-8 with U+FFFD.
std::string utf8Lossy(std::string_view bytes);

/// Creates a new file in `dir` under the first free candidate name, atomically (O_CREAT|O_EXCL,
/// moving to the next number while the name is taken), and writes `bytes`. Returns the full
/// path; the error text is the reason alone.
Expected<std::string> createNumbered(const std::string& dir, const std::string& cleaned,
                                     std::span<const std::uint8_t> bytes);

/// The Downloads folder, or the reason there is none.
using DownloadsDirFn = std::function<Expected<std::string>()>;

/// The whole command: its result is the written path, its error one of the three texts
/// "invalid png payload: …", "no downloads dir: …", "write failed: …".
Expected<std::string> saveDiagramPng(std::string_view name, std::string_view dataBase64,
                                     const DownloadsDirFn& downloadsDir);

}  // namespace kestrow
