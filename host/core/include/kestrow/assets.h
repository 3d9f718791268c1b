// The packaged interface: lookup, the resolution rules, content types and Brotli.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kestrow/expected.h"
#include "kestrow/packaged_table.h"

namespace kestrow {

/// Decompresses a Brotli stream whose decompressed size is known.
Expected<std::vector<std::uint8_t>> brotliDecode(std::span<const std::uint8_t> compressed,
                                                 std::size_t expectedSize);

/// The content type chosen by file extension (html, js, css, svg, json, woff2, woff, ttf, and
/// a few more); "application/octet-stream" otherwise.
std::string_view contentTypeFor(std::string_view path);

struct ServedAsset {
  std::string path;  // the stored path that answered, "/index.html" for the fallback
  std::string contentType;
  std::vector<std::uint8_t> bytes;
};

class PackagedFiles {
 public:
  PackagedFiles() = default;
  /// Indexes the table. Throws std::runtime_error on a duplicate or relative path.
  explicit PackagedFiles(PackagedTable table);

  const PackagedFile* find(std::string_view absolutePath) const;
  std::size_t size() const { return index_.size(); }

  /// The stored path answering a request path ("Serving a packaged file", steps 1
  /// and 2), or an empty string when not even "/index.html" is stored.
  std::string resolve(std::string_view requestPath) const;

  /// Resolves, decompresses and types the answer; the error is "asset not found: …" or a
  /// decoding failure.
  Expected<ServedAsset> serve(std::string_view requestPath) const;

 private:
  std::unordered_map<std::string, const PackagedFile*> index_;
};

}  // namespace kestrow
