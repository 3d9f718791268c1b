#pragma once
// Which `Host` and `Origin` values name this service. A page served from any
// other name (a name re-bound to 127.0.0.1, say) is not this service's page.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr {

// The origin the desktop host's web view sends for the interface it serves itself.
inline constexpr std::string_view kHostSchemeOrigin = "kestrow://app";

struct Authority {
  std::string host;                  // lower case; an IPv6 address keeps its brackets
  std::optional<unsigned> port;      // absent when the text names none
};

// "name", "name:port", "[v6]" or "[v6]:port"; nullopt for anything else.
std::optional<Authority> parse_authority(std::string_view text);

class HostRules {
 public:
  // `port` is the port actually listened on; `listen_address` the address
  // (its literal is accepted besides the loopback names unless it is a
  // wildcard); `allowed_names` are the operator's extra host names, accepted
  // with any port.
  HostRules(unsigned short port, std::string_view listen_address,
            std::vector<std::string> allowed_names);

  // A `Host` header value naming this service.
  bool accepts_host(std::string_view host) const;
  // An `Origin` allowed to change state: the service's own origin under any
  // accepted name, the host's private scheme, or the interface's development server.
  bool accepts_origin(std::string_view origin) const;

 private:
  unsigned short port_;
  std::vector<std::string> listen_names_;
  std::vector<std::string> allowed_names_;
};

}  // namespace halcyr
