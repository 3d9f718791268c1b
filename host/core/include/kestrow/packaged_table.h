// The static table of packaged interface files that the build-time generator (pack_ui) writes.
// This header is included by the generated source, so it stays free of anything but <cstddef>.
#pragma once

#include <cstddef>

namespace kestrow {

struct PackagedFile {
  const char* path;                 // absolute path in the interface: "/index.html", "/assets/…"
  const unsigned char* compressed;  // Brotli stream
  std::size_t compressedSize;
  std::size_t size;  // decompressed size
};

struct PackagedTable {
  const PackagedFile* files;
  std::size_t count;
};

}  // namespace kestrow
