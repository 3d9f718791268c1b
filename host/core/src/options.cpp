/*
 * Reads the command line into Options and produces the help and version texts. Parsing goes left
 * to right and stops at the first error, which is reported in the error field rather than thrown.
 */
#include "kestrow/options.h"

#include "build_settings.h"
#include "kestrow/config.h"

namespace kestrow {

Options parseOptions(const std::vector<std::string>& args, const std::string& envUrl,
                     const std::string& packagedUrl) {
  Options options;
  options.url = envUrl;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      // Parsing goes on after help and version, so a later unknown option still sets the error,
      // and the caller may find both set.
      options.help = true;
    } else if (arg == "-V" || arg == "--version") {
      options.version = true;
    } else if (arg == "--packaged") {
      options.url = packagedUrl;
    } else if (arg == "--report-first-paint") {
      options.reportFirstPaint = true;
    } else if (arg == "--url") {
      if (i + 1 >= args.size()) {
        options.error = "option --url needs an address";
        return options;
      }
      // Consumes the following argument whatever it looks like: "--url --packaged" takes
      // "--packaged" as the address.
      options.url = args[++i];
    } else if (arg.rfind("--url=", 0) == 0) {
      // Skips the six characters of "--url=".
      options.url = arg.substr(6);
    } else {
      options.error = "unknown option: " + arg;
      return options;
    }
  }
  return options;
}

std::string helpText(const std::string& program) {
  HostConfig config = buildConfig();
  // Shows the address of this build's configuration, not one given by --url or the environment.
  std::string where = "Opens the window \"main\" on " + mainWindowUrl(config);
  where += config.devServer
               ? " (development build; deployment origin " + config.deploymentOrigin + ")"
               : " (the deployment origin of this build)";
  return "Usage: " + program +
         " [OPTIONS]\n"
         "\n"
         "Halcyr Kestrow, the desktop client of the Halcyr orchestration service.\n" +
         where +
         ".\n"
         "\n"
         "Options:\n"
         "  -h, --help             print this help and exit\n"
         "  -V, --version          print the application version and exit\n"
         "      --url URL          open URL instead of the configured address (also the\n"
         "                         KESTROW_URL environment variable). The bridge stays granted\n"
         "                         to the private scheme and the deployment origin only\n"
         "      --packaged         open the packaged interface, kestrow://app/\n"
         "      --report-first-paint\n"
         "                         print \"first-paint <epoch ms>\" on standard output at the\n"
         "                         page's first contentful paint (benchmarks)\n";
}

std::string versionText() { return std::string("kestrow ") + KESTROW_VERSION + "\n"; }

}  // namespace kestrow
