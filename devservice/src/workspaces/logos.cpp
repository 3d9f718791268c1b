/*
 * Keeps one photo per workspace as Base64 text and judges whether uploaded bytes may become one.
 * put() does no checking, so logo_problem has to run first; it reads the dimensions through the
 * image header readers.
 */
#include "logos.h"

#include "../base64.h"
#include "image.h"

namespace halcyr {

std::optional<Logo> Logos::get(const std::string& workspace_id) {
  std::optional<Logo> out;
  db_.query("SELECT mime, data_base64 FROM workspace_logos WHERE workspace_id = ?", {workspace_id},
            [&](const Row& r) {
              Logo logo{r.text(0), {}};
              // Stored text that does not decode gives the same empty result as no photo at all.
              if (base64_decode(r.text(1), logo.bytes)) out = std::move(logo);
            });
  return out;
}

void Logos::put(const std::string& workspace_id, const Logo& logo, TimeMs now) {
  // The conflict clause turns a second upload into a replacement of the first.
  db_.run(
      "INSERT INTO workspace_logos (workspace_id, mime, data_base64, updated_at) VALUES (?, ?, ?, "
      "?)"
      " ON CONFLICT (workspace_id) DO UPDATE SET mime = excluded.mime,"
      " data_base64 = excluded.data_base64, updated_at = excluded.updated_at",
      {workspace_id, logo.mime, base64_encode(logo.bytes), now});
}

void Logos::remove(const std::string& workspace_id) {
  db_.run("DELETE FROM workspace_logos WHERE workspace_id = ?", {workspace_id});
}

std::optional<std::string> logo_problem(const std::string& mime, const std::string& bytes) {
  if (bytes.empty()) return "The image is empty.";
  if (bytes.size() > kLogoMaxBytes) return "The image is larger than 256 KiB.";
  std::optional<ImageSize> size;
  // The declared type picks the reader, so PNG bytes sent as image/jpeg are refused as unreadable.
  if (mime == "image/jpeg") {
    size = jpeg_size(bytes);
  } else if (mime == "image/png") {
    size = png_size(bytes);
  } else {
    return "The image must be image/jpeg or image/png.";
  }
  if (!size) return "The data is not a readable " + mime + " image.";
  // A side of exactly 256 passes; 257 is refused.
  if (size->width > kLogoMaxSide || size->height > kLogoMaxSide) {
    return "The image is " + std::to_string(size->width) + " × " + std::to_string(size->height) +
           " pixels; a workspace photo is at most 256 × 256.";
  }
  return std::nullopt;
}

}  // namespace halcyr
