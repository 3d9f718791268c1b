#pragma once
// The pixel size of a JPEG or PNG image, read from its header.
#include <optional>
#include <string_view>

namespace halcyr {

struct ImageSize {
  unsigned width = 0;
  unsigned height = 0;
};

// Nullopt when the bytes are not a JPEG (with a frame header) or a PNG.
std::optional<ImageSize> jpeg_size(std::string_view bytes);
std::optional<ImageSize> png_size(std::string_view bytes);

}  // namespace halcyr
