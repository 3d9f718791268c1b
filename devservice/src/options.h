#pragma once
// Command-line options of halcyr-devservice.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/seed.h"

namespace halcyr {

struct Options {
  std::string host = "127.0.0.1";
  unsigned short port = 8443;
  std::optional<std::string> data_path;  // empty with --memory
  bool memory = false;
  std::optional<std::string> ui_dir;
  Seed seed = Seed::demo;
  bool test_controls = false;
  int assistant_latency_ms = 0;  // the assistant's thinking time before each answer
  std::optional<std::string> token_key;
  std::vector<std::string> allowed_hosts;  // extra names a request's Host may give
  int max_connections = 256;
  int header_timeout_s = 10;  // how long a client may take to send a request's header
  bool help = false;
  bool print_routes = false;
};

using EnvLookup = std::function<std::optional<std::string>(const std::string&)>;

struct ParsedOptions {
  Options options;
  std::string error;  // non-empty when the command line is unusable
};

// `args` excludes the program name.
ParsedOptions parse_options(const std::vector<std::string>& args, const EnvLookup& env);
// $XDG_DATA_HOME/halcyr-kestrow/devservice.sqlite3, else under ~/.local/share.
std::optional<std::string> default_data_path(const EnvLookup& env);
bool is_loopback_host(const std::string& host);
std::string usage_text();

}  // namespace halcyr
