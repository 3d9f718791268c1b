// halcyr-devservice: the local Halcyr service.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "app.h"
#include "http/server.h"
#include "machines/pair_command.h"
#include "options.h"

namespace {

std::optional<std::string> env_lookup(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace halcyr;
  // A reader that goes away (a closed stdout pipe) must not end the service.
  std::signal(SIGPIPE, SIG_IGN);
  if (argc > 1 && std::string(argv[1]) == "pair") {
    return run_pair_command(std::vector<std::string>(argv + 2, argv + argc), env_lookup, std::cout, std::cerr);
  }
  const ParsedOptions parsed =
      parse_options(std::vector<std::string>(argv + 1, argv + argc), env_lookup);
  if (!parsed.error.empty()) {
    std::cerr << "halcyr-devservice: " << parsed.error << "\n\n" << usage_text();
    return 2;
  }
  const Options& options = parsed.options;
  if (options.help) {
    std::cout << usage_text();
    return 0;
  }

  try {
    boost::system::error_code ec;
    const auto address = boost::asio::ip::make_address(options.host, ec);
    if (ec) {
      std::cerr << "halcyr-devservice: --listen host \"" << options.host
                << "\" is not an IP address (use 127.0.0.1, ::1 or localhost)\n";
      return 2;
    }
    if (options.print_routes) {
      Options quiet = options;
      quiet.memory = true;
      quiet.data_path.reset();
      App app(quiet, std::cout);
      for (const auto& route : app.router().routes()) {
        std::cout << route.method << " " << route.path_template << "\n";
      }
      return 0;
    }

    App app(options, std::cout);
    boost::asio::io_context io;
    Server server(io, app, {address, options.port});
    server.start();

    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code&, int) {
      server.stop();
      io.stop();
    });

    const auto endpoint = server.local_endpoint();
    app.listening_on(endpoint.port(), endpoint.address().to_string());
    const std::string host = endpoint.address().is_v6() ? "[" + endpoint.address().to_string() + "]"
                                                        : endpoint.address().to_string();
    std::cout << "halcyr-devservice listening on http://" << host << ":" << endpoint.port() << "/"
              << std::endl;
    if (!is_loopback_host(endpoint.address().to_string())) {
      std::cerr
          << "warning: listening beyond loopback; anyone who reaches this address can read the "
             "sign-in codes at /_dev/outbox\n";
    }
    std::cerr << (options.memory ? std::string("data: in memory") : "data: " + *options.data_path)
              << (options.ui_dir ? "; interface: " + *options.ui_dir
                                 : std::string("; no interface (--ui)"))
              << (options.test_controls ? "; test controls on" : "") << std::endl;
    io.run();
    // Shells and engine turns live on the io_context: they end while it still exists.
    app.work_sessions().clear();
    std::cerr << "halcyr-devservice stopped" << std::endl;
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "halcyr-devservice: " << e.what() << std::endl;
    return 1;
  }
}
