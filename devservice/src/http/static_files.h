#pragma once
// Serving the built interface from a folder, with the single-page fallback.
#include <filesystem>
#include <string>
#include <string_view>

namespace halcyr {

struct StaticTarget {
  enum class Kind { file, not_found } kind = Kind::not_found;
  std::filesystem::path file;
};

// Maps a request path (not yet decoded) to a file under `root`. Missing files
// under /assets/ and missing paths whose last segment has a dot are not found;
// any other missing path is index.html. Nothing outside `root` is ever chosen.
StaticTarget resolve_static(const std::filesystem::path& root, std::string_view url_path);

std::string content_type_for(const std::filesystem::path& file);

// The content-security policy sent with every interface file and with the entry page: the
// interface's own policy, with this service (listening on host:port) as the service it talks to.
// Port 0 (not yet chosen) leaves the page's own origin alone.
std::string interface_security_policy(const std::string& listen_host, unsigned short port);

}  // namespace halcyr
