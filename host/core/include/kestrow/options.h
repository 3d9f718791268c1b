// Command-line options of `kestrow`.
#pragma once

#include <string>
#include <vector>

namespace kestrow {

struct Options {
  bool help = false;
  bool version = false;
  std::string url;  // empty: the configured address
  bool reportFirstPaint = false;
  std::string error;  // non-empty when the command line is wrong
};

/// Parses argv (without argv[0]). `envUrl` is KESTROW_URL, overridden by --url / --packaged.
Options parseOptions(const std::vector<std::string>& args, const std::string& envUrl,
                     const std::string& packagedUrl);

std::string helpText(const std::string& program);
std::string versionText();

}  // namespace kestrow
