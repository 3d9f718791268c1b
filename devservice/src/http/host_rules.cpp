/*
 * Decides whether a Host or Origin value names this service. parse_authority reduces the text to a
 * lower-case host and an optional port, and HostRules compares that with two lists: listening
 * names, which also need the right port, and allowed names, which match on any port. Origins lose
 * their scheme and then go through the same host test.
 */
#include "host_rules.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <cctype>

#include "cors.h"

namespace halcyr {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::optional<Authority> parse_authority(std::string_view text) {
  if (text.empty()) return std::nullopt;
  Authority out;
  std::string_view rest;
  if (text.front() == '[') {
    const auto close = text.find(']');
    // In "[]" the closing bracket is at position 1, so this refuses empty brackets.
    if (close == std::string_view::npos || close < 2) return std::nullopt;
    const std::string_view inside = text.substr(1, close - 1);
    for (char c : inside) {
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return std::nullopt;
    }
    out.host = "[" + lower(inside) + "]";
    rest = text.substr(close + 1);
  } else {
    const auto colon = text.find(':');
    const std::string_view name = text.substr(0, colon);
    // An IPv6 address without brackets fails here: "::1" has its first colon at 0, which leaves an
    // empty name.
    if (name.empty() || !std::all_of(name.begin(), name.end(), is_name_char)) return std::nullopt;
    out.host = lower(name);
    rest = colon == std::string_view::npos ? std::string_view{} : text.substr(colon);
  }
  if (rest.empty()) return out;
  // The size includes the colon, so one to five digits are allowed. The port can reach at most
  // 99999 before the range test, far from overflowing.
  if (rest.front() != ':' || rest.size() < 2 || rest.size() > 6) return std::nullopt;
  unsigned port = 0;
  for (char c : rest.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<unsigned>(c - '0');
  }
  if (port > 65535) return std::nullopt;
  out.port = port;
  return out;
}

HostRules::HostRules(unsigned short port, std::string_view listen_address,
                     std::vector<std::string> allowed_names)
    : port_(port), listen_names_{"127.0.0.1", "localhost", "[::1]"} {
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(std::string(listen_address), ec);
  if (!ec && !address.is_unspecified()) {
    // Brackets are added because parse_authority keeps them in the host it returns.
    const std::string literal =
        address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    if (!contains(listen_names_, literal)) listen_names_.push_back(literal);
  }
  // Lowered once here, since contains() compares exactly and parsed hosts are lower case.
  for (auto& name : allowed_names) allowed_names_.push_back(lower(name));
}

bool HostRules::accepts_host(std::string_view host) const {
  const auto authority = parse_authority(host);
  if (!authority) return false;
  if (contains(allowed_names_, authority->host)) return true;
  // A value with no port counts as port 80, so a bare "localhost" matches only when the service
  // listens there.
  const unsigned port = authority->port.value_or(80);
  return port == port_ && contains(listen_names_, authority->host);
}

bool HostRules::accepts_origin(std::string_view origin) const {
  if (origin == kHostSchemeOrigin || is_allowed_origin(origin)) return true;
  for (std::string_view scheme : {"http://", "https://"}) {
    // Anything after the authority, such as a path, makes the parse fail, because '/' is neither a
    // name character nor part of a port.
    if (origin.starts_with(scheme)) return accepts_host(origin.substr(scheme.size()));
  }
  return false;
}

}  // namespace halcyr
