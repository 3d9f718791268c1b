/*
 * Maps a URL path to a file below a root directory, or to index.html when the path looks like a
 * page of the interface rather than a file. The path is decoded first, then checked segment by
 * segment, and a file is returned only if its resolved location is still under the root. The rest
 * picks content types and builds the page's security policy.
 */
#include "static_files.h"

#include <map>
#include <system_error>

#include "kestrow/interface_policy.h"
#include "message.h"
#include "router.h"

namespace fs = std::filesystem;

namespace halcyr {

namespace {

// Both paths are resolved first, so a symbolic link leading out of the root is refused. Comparing
// whole components keeps "/srv/ui-old" from passing as inside "/srv/ui", which a text prefix would
// allow.
bool inside(const fs::path& root, const fs::path& candidate) {
  std::error_code ec;
  const fs::path r = fs::weakly_canonical(root, ec);
  if (ec) return false;
  const fs::path c = fs::weakly_canonical(candidate, ec);
  if (ec) return false;
  auto rit = r.begin();
  auto cit = c.begin();
  for (; rit != r.end(); ++rit, ++cit) {
    if (cit == c.end() || *rit != *cit) return false;
  }
  return true;
}

bool is_regular_file_inside(const fs::path& root, const fs::path& candidate) {
  std::error_code ec;
  return fs::is_regular_file(candidate, ec) && inside(root, candidate);
}

StaticTarget index_of(const fs::path& root) {
  const fs::path index = root / "index.html";
  if (is_regular_file_inside(root, index)) return {StaticTarget::Kind::file, index};
  return {};
}

}  // namespace

StaticTarget resolve_static(const fs::path& root, std::string_view url_path) {
  std::string decoded;
  if (!percent_decode(url_path, decoded, false)) {
    // No file has such a name, but an interface route may carry a malformed escape (a pasted
    // invite link, say): the interface reports that itself, so it still gets the entry page.
    const auto raw = split_path(url_path);
    if (raw.empty() || raw.front() == "assets" || raw.back().find('.') != std::string::npos) {
      return {};
    }
    return index_of(root);
  }
  if (decoded.empty() || decoded.front() != '/') return {};
  // A NUL would cut the name short in system calls, and a backslash separates directories on
  // Windows.
  if (decoded.find('\0') != std::string::npos || decoded.find('\\') != std::string::npos) return {};

  const auto segments = split_path(decoded);
  fs::path relative;
  for (const auto& s : segments) {
    // Checked after decoding, so "%2e%2e" is caught too.
    if (s == "..") return {};
    if (s.empty() || s == ".") continue;
    relative /= s;
  }
  if (relative.empty()) return index_of(root);

  const fs::path candidate = root / relative;
  if (is_regular_file_inside(root, candidate)) return {StaticTarget::Kind::file, candidate};

  // A missing asset or a last segment with a dot is reported as not found, so a script request
  // does not receive HTML. With no such files, "/runs/42" gets the entry page and "/logo.png"
  // nothing.
  const bool under_assets = segments.size() > 1 && segments.front() == "assets";
  const std::string& last = segments.back();
  if (under_assets || last.find('.') != std::string::npos) return {};
  return index_of(root);
}

std::string content_type_for(const fs::path& file) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".webmanifest", "application/manifest+json"},
  };
  // Only the last extension counts: "app.js.map" is looked up as ".map".
  auto it = types.find(file.extension().string());
  return it == types.end() ? "application/octet-stream" : it->second;
}

std::string interface_security_policy(const std::string& listen_host, unsigned short port) {
  if (port == 0) return kestrow::interfaceContentSecurityPolicy("");
  const bool v6 = listen_host.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + listen_host + "]" : listen_host;
  return kestrow::interfaceContentSecurityPolicy("http://" + host + ":" + std::to_string(port));
}

}  // namespace halcyr
