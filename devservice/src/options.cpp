/*
 * Turns the argument list into an Options value or a single error text. parse_options walks the
 * arguments once from left to right and stops at the first one it cannot use. Checks that involve
 * several options run after that walk, so the order on the command line does not affect them. The
 * environment is reached only through the EnvLookup passed in, and it fills just the token key and
 * the data path when the arguments left them open. The number parsers accept a text only as a
 * whole, so trailing characters make it fail.
 */
#include "options.h"

#include <cctype>
#include <charconv>

namespace halcyr {

namespace {

// Writes host and port only on success, so a refused text leaves the caller's values alone.
// Brackets keep the colons of an IPv6 address apart from the port: in [::1]:8443 the bracket
// closes at index 4, the host is ::1 and the port text starts at index 6.
bool parse_listen(const std::string& text, std::string& host, unsigned short& port) {
  std::string h;
  std::string port_text;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
      return false;
    h = text.substr(1, close - 1);
    port_text = text.substr(close + 2);
  } else {
    // The last colon marks the port, so an unbracketed ::1:80 still gives host ::1 and port 80.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    h = text.substr(0, colon);
    port_text = text.substr(colon + 1);
  }
  if (h.empty() || port_text.empty()) return false;
  unsigned value = 0;
  const auto* end = port_text.data() + port_text.size();
  auto [ptr, ec] = std::from_chars(port_text.data(), end, value);
  // The number must use up the whole text and fit a port: 80x stops before the end and 70000 is
  // too large. Port 0 passes.
  if (ec != std::errc() || ptr != end || value > 65535) return false;
  // The name becomes an address here, in a form that is_loopback_host recognises by its text.
  host = h == "localhost" ? "127.0.0.1" : h;
  port = static_cast<unsigned short>(value);
  return true;
}

// For a text such as 12x, out already holds 12 although the result is false, so callers must test
// the result before the number.
bool parse_int(const std::string& text, int& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// A host name or IP literal without a port: letters, digits, '-', '.', '_', or a bracketed IPv6.
bool is_host_name(const std::string& name) {
  if (name.empty() || name.size() > 253) return false;
  if (name.front() == '[') {
    // The shortest bracketed form is [::], which has four characters.
    if (name.size() < 4 || name.back() != ']') return false;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
      const char c = name[i];
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    return true;
  }
  for (char c : name) {
    // The cast keeps bytes above 127 from reaching isalnum as negative values, which would be
    // undefined. A colon is not accepted here, so devbox.lan:8443 is refused.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
      return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> default_data_path(const EnvLookup& env) {
  // An empty variable counts as unset; otherwise the path would start at the root of the file
  // system.
  if (auto xdg = env("XDG_DATA_HOME"); xdg && !xdg->empty()) {
    return *xdg + "/halcyr-kestrow/devservice.sqlite3";
  }
  if (auto home = env("HOME"); home && !home->empty()) {
    return *home + "/.local/share/halcyr-kestrow/devservice.sqlite3";
  }
  return std::nullopt;
}

bool is_loopback_host(const std::string& host) {
  return host == "::1" || host.rfind("127.", 0) == 0;
}

std::string usage_text() {
  return "usage: halcyr-devservice [options]\n"
         "       halcyr-devservice pair CODE [--data PATH]   pair a machine (see pair --help)\n"
         "  --listen HOST:PORT   address to listen on (default 127.0.0.1:8443; port 0 picks one)\n"
         "  --data PATH          SQLite file (default "
         "$XDG_DATA_HOME/halcyr-kestrow/devservice.sqlite3)\n"
         "  --memory             keep everything in memory\n"
         "  --ui DIR             serve the built interface from DIR\n"
         "  --seed demo|empty    what a fresh database starts with (default demo)\n"
         "  --test-controls      enable /_dev/faults, /_dev/clock, /_dev/reset, /_dev/scenario,\n"
         "                       /_dev/host-agents\n"
         "  --assistant-latency MS  the assistant's thinking time before each answer (default 0)\n"
         "  --token-key KEY      token signing key (else $HALCYR_DEV_TOKEN_KEY, else generated)\n"
         "  --allowed-host NAME  also answer requests whose Host is NAME (repeatable; by default\n"
         "                       only 127.0.0.1, localhost and [::1] at the listening port)\n"
         "  --max-connections N  connections served at once (default 256)\n"
         "  --header-timeout S   seconds a client may take to send a request header (default 10)\n"
         "  --routes             print every route and exit\n"
         "  --help               print this text\n";
}

ParsedOptions parse_options(const std::vector<std::string>& args, const EnvLookup& env) {
  ParsedOptions parsed;
  Options& o = parsed.options;
  // Returns a copy of parsed with the error set; the options read before the failure stay in it.
  auto fail = [&](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves i onto the value, so the loop does not read it again as an option. Whatever follows is
    // taken, even text that starts with dashes.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--routes") {
      o.print_routes = true;
    } else if (arg == "--memory") {
      o.memory = true;
    } else if (arg == "--test-controls") {
      o.test_controls = true;
    } else if (arg == "--listen") {
      if (!value(v) || !parse_listen(v, o.host, o.port)) {
        return fail("--listen needs HOST:PORT, for example 127.0.0.1:8443");
      }
    } else if (arg == "--data") {
      if (!value(v) || v.empty()) return fail("--data needs a file path");
      o.data_path = v;
    } else if (arg == "--ui") {
      if (!value(v) || v.empty()) return fail("--ui needs a folder");
      o.ui_dir = v;
    } else if (arg == "--seed") {
      if (!value(v)) return fail("--seed needs demo or empty");
      auto seed = parse_seed(v);
      if (!seed) return fail("--seed must be demo or empty, not \"" + v + "\"");
      o.seed = *seed;
    } else if (arg == "--assistant-latency") {
      // -1 stands for a missing or malformed value. A text like 12ms sets ms to 12 but leaves
      // characters over, so ms goes back to -1 and the range check refuses it.
      int ms = -1;
      if (value(v)) {
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), ms);
        if (ec != std::errc() || end != v.data() + v.size()) ms = -1;
      }
      if (ms < 0 || ms > 60000)
        return fail("--assistant-latency needs milliseconds from 0 to 60000");
      o.assistant_latency_ms = ms;
    } else if (arg == "--allowed-host") {
      if (!value(v) || !is_host_name(v)) {
        return fail("--allowed-host needs a host name without a port, for example devbox.lan");
      }
      // Repeated names add up, while a repeated option with a single value keeps the last one.
      o.allowed_hosts.push_back(v);
    } else if (arg == "--max-connections") {
      int n = 0;
      if (!value(v) || !parse_int(v, n) || n < 1 || n > 100000)
        return fail("--max-connections needs a number from 1 to 100000");
      o.max_connections = n;
    } else if (arg == "--header-timeout") {
      int n = 0;
      if (!value(v) || !parse_int(v, n) || n < 1 || n > 600)
        return fail("--header-timeout needs seconds from 1 to 600");
      o.header_timeout_s = n;
    } else if (arg == "--token-key") {
      if (!value(v)) return fail("--token-key needs a key");
      o.token_key = v;
    } else {
      return fail("unknown option \"" + arg + "\"");
    }
  }
  if (o.memory && o.data_path) return fail("--data and --memory cannot be used together");
  if (!o.token_key) {
    if (auto k = env("HALCYR_DEV_TOKEN_KEY"); k && !k->empty()) o.token_key = *k;
  }
  // Checked after both sources are read, so a short key from the environment is refused as well,
  // and so is an empty --token-key. With no key from either source the field stays unset.
  if (o.token_key && o.token_key->size() < 16) {
    return fail("the token key must be at least 16 characters long");
  }
  // The default is looked up only when needed, so --memory or --data works even where neither HOME
  // nor XDG_DATA_HOME is set.
  if (!o.memory && !o.data_path) {
    o.data_path = default_data_path(env);
    if (!o.data_path)
      return fail("no data folder: set XDG_DATA_HOME or HOME, or use --data or --memory");
  }
  return parsed;
}

}  // namespace halcyr
