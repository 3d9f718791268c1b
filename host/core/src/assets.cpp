/*
 * Serves the packaged interface files, which are stored brotli-compressed, out of an index keyed
 * by absolute path. The constructor fills that index once and the lookups only read it. serve()
 * takes a request path through resolve() to a stored key, decompresses the entry with
 * brotliDecode() and labels the bytes by the key's extension.
 */
#include "kestrow/assets.h"

#include <brotli/decode.h>

#include <stdexcept>

#include "kestrow/url.h"

namespace kestrow {

Expected<std::vector<std::uint8_t>> brotliDecode(std::span<const std::uint8_t> compressed,
                                                 std::size_t expectedSize) {
  // One spare byte tells a stream longer than announced from an exact one.
  std::vector<std::uint8_t> out(expectedSize + 1);
  // In and out parameter: the buffer's capacity going in, the number of bytes produced coming out.
  std::size_t decodedSize = out.size();
  BrotliDecoderResult result =
      BrotliDecoderDecompress(compressed.size(), compressed.data(), &decodedSize, out.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS) {
    return makeError("brotli stream is corrupt or longer than its announced size");
  }
  // With expectedSize 10 the buffer holds 11 bytes: a stream of 11 decodes but is refused here,
  // while one of 12 does not fit and already failed above.
  if (decodedSize != expectedSize) {
    return makeError("brotli stream decodes to " + std::to_string(decodedSize) +
                     " bytes, expected " + std::to_string(expectedSize));
  }
  out.resize(decodedSize);
  return out;
}

std::string_view contentTypeFor(std::string_view path) {
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The dot is searched in the last segment only, so "/v1.2/readme" has no extension, while
  // "/app.js.map" has "map".
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(name.substr(dot + 1));
  // The cast to unsigned char is needed because tolower is undefined for negative values.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "html" || ext == "htm") return "text/html";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "css") return "text/css";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "json" || ext == "map") return "application/json";
  if (ext == "woff2") return "font/woff2";
  if (ext == "woff") return "font/woff";
  if (ext == "ttf") return "font/ttf";
  if (ext == "png") return "image/png";
  if (ext == "ico") return "image/x-icon";
  if (ext == "wasm") return "application/wasm";
  if (ext == "txt") return "text/plain";
  if (ext == "webmanifest") return "application/manifest+json";
  return "application/octet-stream";
}

PackagedFiles::PackagedFiles(PackagedTable table) {
  for (std::size_t i = 0; i < table.count; ++i) {
    const PackagedFile& file = table.files[i];
    std::string path = file.path == nullptr ? std::string() : std::string(file.path);
    if (path.empty() || path.front() != '/') {
      throw std::runtime_error("packaged file path is not absolute: \"" + path + "\"");
    }
    // The index keeps the address of the table's entry, not a copy, so the entries must outlive
    // this object. A repeated path throws instead of hiding one of the two files.
    if (!index_.emplace(path, &file).second) {
      throw std::runtime_error("packaged file stored twice: " + path);
    }
  }
}

const PackagedFile* PackagedFiles::find(std::string_view absolutePath) const {
  auto it = index_.find(std::string(absolutePath));
  return it == index_.end() ? nullptr : it->second;
}

std::string PackagedFiles::resolve(std::string_view requestPath) const {
  // 1. Drop one trailing "/" and percent-decode. Empty means "index.html"; otherwise drop the
  //    leading "/".
  std::string_view trimmed = requestPath;
  if (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  std::string path = percentDecode(trimmed);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  // 2. The path, then ".html", then "/index.html", then the single-page fallback.
  for (const std::string& candidate :
       {path, path + ".html", path + "/index.html", std::string("index.html")}) {
    // "/docs/" tries "/docs", "/docs.html", "/docs/index.html" and then "/index.html". Candidates
    // are matched against index keys, so no file system path is built from the request.
    std::string key = "/" + candidate;
    if (find(key) != nullptr) return key;
  }
  // Reached only when "/index.html" itself is not packaged, which is why serve() names that file
  // in its error.
  return {};
}

Expected<ServedAsset> PackagedFiles::serve(std::string_view requestPath) const {
  std::string key = resolve(requestPath);
  if (key.empty()) return makeError("asset not found: index.html");
  const PackagedFile* file = find(key);
  auto bytes = brotliDecode({file->compressed, file->compressedSize}, file->size);
  if (!bytes) return makeError("cannot decompress " + key + ": " + bytes.error());
  // The type follows the resolved key, not the request: an unknown "/board/7.png" that falls back
  // to "/index.html" is served as text/html.
  return ServedAsset{key, std::string(contentTypeFor(key)), std::move(bytes).value()};
}

}  // namespace kestrow
