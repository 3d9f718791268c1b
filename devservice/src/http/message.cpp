/*
 * Reads request headers and targets, and builds responses. Bodies are serialised here as JSON or
 * problem JSON, and headers are kept as a list that set_header holds to one entry per name it
 * sets.
 */
#include "message.h"

#include "../problem.h"

namespace halcyr {

// The view points into `raw`, so it must not outlive the request or a change to that header. A
// missing header and an empty one both give an empty view; has_header tells them apart.
std::string_view Request::header(std::string_view name) const {
  auto it = raw.find(boost::beast::string_view(name.data(), name.size()));
  if (it == raw.end()) return {};
  auto v = it->value();
  return std::string_view(v.data(), v.size());
}

bool Request::has_header(std::string_view name) const {
  return raw.find(boost::beast::string_view(name.data(), name.size())) != raw.end();
}

Response Response::json(unsigned status, const nlohmann::json& value) {
  Response r;
  r.status = status;
  r.content_type = "application/json";
  // With `replace`, invalid UTF-8 becomes U+FFFD instead of making dump() throw while the answer
  // is built.
  r.body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return r;
}

Response Response::no_content() {
  Response r;
  r.status = 204;
  return r;
}

Response Response::problem(const Problem& problem, const std::string& instance) {
  Response r;
  r.status = problem.status();
  r.content_type = "application/problem+json";
  r.body = problem.to_json(instance).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  r.headers = problem.headers();
  return r;
}

void Response::set_header(std::string name, std::string value) {
  for (auto& [n, v] : headers) {
    // Header names ignore case, so setting "vary" overwrites an existing "Vary" and keeps its
    // spelling.
    if (boost::beast::iequals(n, name)) {
      v = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::move(name), std::move(value));
}

bool is_safe_header_value(std::string_view value) {
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    // Refusing CR and LF keeps a value from starting a new header line. Tab is the one control
    // character let through, and bytes from 0x7f up are refused.
    if ((u < 0x20 && c != '\t') || u >= 0x7f) return false;
  }
  return true;
}

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool percent_decode(std::string_view in, std::string& out, bool plus_is_space) {
  out.clear();
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '%') {
      // Two digits must follow: "%4" fails, while "%41" gives 4 * 16 + 1 = 65, the letter A. On
      // failure `out` holds what was decoded so far.
      if (i + 2 >= in.size()) return false;
      int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else if (c == '+' && plus_is_space) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return true;
}

bool split_target(std::string_view target, std::string& path,
                  std::map<std::string, std::string>& query) {
  if (target.empty() || target.front() != '/') return false;
  const auto q = target.find('?');
  // The path is left percent-encoded; only query keys and values are decoded here.
  path = std::string(target.substr(0, q));
  query.clear();
  if (q == std::string_view::npos) return true;
  std::string_view rest = target.substr(q + 1);
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    std::string key, value;
    // Decoding comes after the split, so an encoded %26 or %3D stays inside its key or value. Only
    // the first '=' divides: "a=1=2" gives "1=2", and "a" alone gives "".
    if (!percent_decode(pair.substr(0, eq), key, true)) return false;
    if (eq != std::string_view::npos && !percent_decode(pair.substr(eq + 1), value, true)) {
      return false;
    }
    query.emplace(std::move(key), std::move(value));  // the first of repeated keys wins
  }
  return true;
}

}  // namespace halcyr
