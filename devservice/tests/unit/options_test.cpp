/*
 * Checks how command-line arguments and environment variables become the service's options. The
 * environment is passed in as a lookup function, so the tests never depend on the variables of the
 * process that runs them. A refused command line comes back as a text in error, which is empty on
 * success, so tests look at it before they trust the options.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <map>

namespace halcyr {
namespace {

// The lambda keeps its own copy of the map, since it is called after the argument is gone. An
// unset name gives no value, which differs from a variable set to an empty string.
EnvLookup env(std::map<std::string, std::string> values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(Options, Defaults) {
  // HOME has to be set even for the defaults, because the data path is built from it.
  const auto p = parse_options({}, env({{"HOME", "/home/op"}}));
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.host, "127.0.0.1");
  EXPECT_EQ(p.options.port, 8443);
  EXPECT_EQ(p.options.data_path, "/home/op/.local/share/halcyr-kestrow/devservice.sqlite3");
  EXPECT_EQ(p.options.seed, Seed::demo);
  EXPECT_FALSE(p.options.test_controls);
  EXPECT_FALSE(p.options.token_key);
  EXPECT_TRUE(p.options.allowed_hosts.empty());
  EXPECT_EQ(p.options.max_connections, 256);
  EXPECT_EQ(p.options.header_timeout_s, 10);
}

TEST(Options, XdgDataHomeWins) {
  const auto p = parse_options({}, env({{"HOME", "/home/op"}, {"XDG_DATA_HOME", "/data"}}));
  // XDG_DATA_HOME replaces the whole /home/op/.local/share part; the rest of the path stays the
  // same.
  EXPECT_EQ(p.options.data_path, "/data/halcyr-kestrow/devservice.sqlite3");
}

TEST(Options, EveryOption) {
  const auto p = parse_options({"--listen",
                                "localhost:0",
                                "--memory",
                                "--ui",
                                "dist",
                                "--seed",
                                "empty",
                                "--test-controls",
                                "--token-key",
                                "0123456789abcdef",
                                "--assistant-latency",
                                "900",
                                "--allowed-host",
                                "devbox.lan",
                                "--allowed-host",
                                "[fd00::5]",
                                "--max-connections",
                                "8",
                                "--header-timeout",
                                "3"},
                               env({}));
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.host, "127.0.0.1");
  EXPECT_EQ(p.options.port, 0);
  EXPECT_TRUE(p.options.memory);
  EXPECT_FALSE(p.options.data_path);
  EXPECT_EQ(p.options.ui_dir, "dist");
  EXPECT_EQ(p.options.seed, Seed::empty);
  EXPECT_TRUE(p.options.test_controls);
  EXPECT_EQ(p.options.token_key, "0123456789abcdef");
  EXPECT_EQ(p.options.assistant_latency_ms, 900);
  EXPECT_EQ(p.options.allowed_hosts, (std::vector<std::string>{"devbox.lan", "[fd00::5]"}));
  EXPECT_EQ(p.options.max_connections, 8);
  EXPECT_EQ(p.options.header_timeout_s, 3);
}

TEST(Options, TokenKeyFromEnvironmentUnlessGiven) {
  // The command line beats the environment, and the variable is used only when --token-key is
  // absent.
  EXPECT_EQ(parse_options({"--memory"}, env({{"HALCYR_DEV_TOKEN_KEY", "from-the-environment"}}))
                .options.token_key,
            "from-the-environment");
  EXPECT_EQ(parse_options({"--memory", "--token-key", "from-the-command-line"},
                          env({{"HALCYR_DEV_TOKEN_KEY", "from-the-environment"}}))
                .options.token_key,
            "from-the-command-line");
}

TEST(Options, IPv6Listen) {
  const auto p = parse_options({"--memory", "--listen", "[::1]:9000"}, env({}));
  ASSERT_EQ(p.error, "");
  // The brackets only separate the address from the port in the argument and are not part of the
  // stored host.
  EXPECT_EQ(p.options.host, "::1");
  EXPECT_EQ(p.options.port, 9000);
}

TEST(Options, Errors) {
  // Covers options without a value, numbers out of range or with trailing letters, --memory
  // together with --data, and hosts given with a port, a scheme or a blank. Limits are probed just
  // outside, as with 0 and 601 for --header-timeout.
  const std::vector<std::vector<std::string>> bad = {
      {"--listen", "8443"},
      {"--listen", "127.0.0.1:99999"},
      {"--listen", "127.0.0.1:"},
      {"--listen"},
      {"--seed", "full"},
      {"--memory", "--data", "x.db"},
      {"--token-key", "short"},
      {"--frobnicate"},
      {"--data"},
      {"--assistant-latency"},
      {"--assistant-latency", "-5"},
      {"--assistant-latency", "9x"},
      {"--assistant-latency", "60001"},
      {"--allowed-host"},
      {"--allowed-host", ""},
      {"--allowed-host", "devbox.lan:8443"},  // names only: any port is accepted
      {"--allowed-host", "http://devbox.lan"},
      {"--allowed-host", "devbox lan"},
      {"--max-connections", "0"},
      {"--max-connections", "lots"},
      {"--header-timeout", "0"},
      {"--header-timeout", "601"},
  };
  for (const auto& args : bad) {
    // HOME is set so that a missing data path cannot be the cause of the error and hide an
    // argument that was wrongly accepted.
    EXPECT_NE(parse_options(args, env({{"HOME", "/h"}})).error, "") << args[0];
  }
  EXPECT_NE(parse_options({}, env({})).error, "");  // nowhere to keep data
}

}  // namespace
}  // namespace halcyr
