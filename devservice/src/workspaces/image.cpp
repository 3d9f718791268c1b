/*
 * Finds the pixel size of a JPEG or PNG from its header bytes, decoding no pixels. The byte
 * helpers do no bounds checks, so each reader tests the buffer length before it calls them.
 */
#include "image.h"

namespace halcyr {

namespace {

// Without the cast a signed char 0xFF would widen to a huge value and match no marker.
unsigned byte_at(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }

unsigned be16(std::string_view b, std::size_t i) { return byte_at(b, i) << 8 | byte_at(b, i + 1); }

unsigned long be32(std::string_view b, std::size_t i) {
  return static_cast<unsigned long>(be16(b, i)) << 16 | be16(b, i + 2);
}

// Start-of-frame markers: every SOFn except DHT (C4), JPG (C8) and DAC (CC).
bool is_frame_marker(unsigned m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

}  // namespace

std::optional<ImageSize> jpeg_size(std::string_view b) {
  if (b.size() < 4 || byte_at(b, 0) != 0xFF || byte_at(b, 1) != 0xD8) return std::nullopt;
  std::size_t i = 2;
  while (i + 4 <= b.size()) {
    if (byte_at(b, i) != 0xFF) return std::nullopt;
    const unsigned marker = byte_at(b, i + 1);
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;  // markers without a length
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // image data before any frame
    const unsigned length = be16(b, i + 2);
    if (length < 2) return std::nullopt;
    if (is_frame_marker(marker)) {
      // The length field, precision, height and width take 2 + 1 + 2 + 2 = 7 bytes from i + 2,
      // which puts height at i + 5 and width at i + 7.
      if (length < 7 || i + 2 + 7 > b.size()) return std::nullopt;
      const ImageSize size{be16(b, i + 7), be16(b, i + 5)};
      if (size.width == 0 || size.height == 0) return std::nullopt;
      return size;
    }
    // The length counts its own two bytes but not the marker: a segment of length 16 moves i by
    // 18.
    i += 2 + length;
  }
  return std::nullopt;
}

std::optional<ImageSize> png_size(std::string_view b) {
  static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  if (b.size() < 24 || b.substr(0, 8) != kSignature || b.substr(12, 4) != "IHDR") {
    return std::nullopt;
  }
  const unsigned long w = be32(b, 16), h = be32(b, 20);
  // PNG limits a side to 2^31 - 1, so both values fit the unsigned casts below.
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return std::nullopt;
  return ImageSize{static_cast<unsigned>(w), static_cast<unsigned>(h)};
}

}  // namespace halcyr
