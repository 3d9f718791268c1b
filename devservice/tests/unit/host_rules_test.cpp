// Which Host and Origin values name the service.
#include "http/host_rules.h"

#include <gtest/gtest.h>

#include "http/request_guard.h"

namespace halcyr {
namespace {

TEST(HostRules, HostValues) {
  // The arguments are the port listened on, the listen address and the extra names. Loopback names
  // are accepted only with that port, while extra names pass with any port or none.
  const HostRules rules(8443, "127.0.0.1", {"devbox.lan", "[fd00::5]"});
  // Names are compared whole, apart from letter case: a prefix, a subdomain or a trailing dot
  // makes another name. Ports are compared as numbers, so 08443 equals 8443, while an empty port
  // or one above 65535 is refused.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"127.0.0.1:8443", true},
      {"localhost:8443", true},
      {"LOCALHOST:8443", true},
      {"[::1]:8443", true},
      {"[0:0:0:0:0:0:0:1]:8443", false},  // only the usual spelling
      {"devbox.lan", true},                // extra names: any port
      {"devbox.lan:1234", true},
      {"[fd00::5]:8443", true},
      {"127.0.0.1:8444", false},
      {"127.0.0.1", false},  // port 80 is not the port listened on
      {"localhost", false},
      {"rebound.example:8443", false},
      {"localhost.rebound.example:8443", false},
      {"evil.devbox.lan", false},
      {"devbox.lan.", false},
      {"127.0.0.1:8443:8443", false},
      {"127.0.0.1:08443", true},  // the same number
      {"127.0.0.1:99999", false},
      {"127.0.0.1:", false},
      {"user@127.0.0.1:8443", false},
      {"[::1", false},
      {"", false},
      {" 127.0.0.1:8443", false},
  };
  for (const auto& [host, accepted] : cases) EXPECT_EQ(rules.accepts_host(host), accepted) << host;
}

TEST(HostRules, TheListenAddressAndPortEighty) {
  // A Host without a port means port 80, so here the bare names are accepted. The concrete listen
  // address counts as a name of the service, next to the loopback names.
  const HostRules on_lan(80, "192.168.1.5", {});
  EXPECT_TRUE(on_lan.accepts_host("192.168.1.5"));
  EXPECT_TRUE(on_lan.accepts_host("localhost"));
  EXPECT_TRUE(on_lan.accepts_host("192.168.1.5:80"));
  EXPECT_FALSE(on_lan.accepts_host("192.168.1.6"));
  // A wildcard address names nothing by itself.
  const HostRules anywhere(8443, "0.0.0.0", {});
  EXPECT_FALSE(anywhere.accepts_host("0.0.0.0:8443"));
  EXPECT_TRUE(anywhere.accepts_host("127.0.0.1:8443"));
}

TEST(HostRules, OriginValues) {
  const HostRules rules(8443, "127.0.0.1", {"devbox.lan"});
  // An origin is a scheme, a host and perhaps a port, and nothing may follow, so even a trailing
  // slash is refused. The host follows the rules for Host values, except that loopback names may
  // also use port 5273. The app's own origin must match exactly. Browsers send the word "null" for
  // a page without a usable origin, and it is refused like any foreign one.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"http://127.0.0.1:8443", true},
      {"http://localhost:8443", true},
      {"http://[::1]:8443", true},
      {"kestrow://app", true},
      {"http://127.0.0.1:5273", true},  // the interface's development server
      {"http://localhost:5273", true},
      {"http://devbox.lan:3000", true},
      {"https://devbox.lan", true},
      {"http://127.0.0.1:8444", false},
      {"http://evil.example", false},
      {"null", false},
      {"", false},
      {"kestrow://app.evil", false},
      {"kestrow://other", false},
      {"file://", false},
      {"ftp://127.0.0.1:8443", false},
      {"http://127.0.0.1:8443/", false},
      {"http://127.0.0.1:8443.evil.example", false},
      {"http://user@127.0.0.1:8443", false},
  };
  for (const auto& [origin, accepted] : cases)
    EXPECT_EQ(rules.accepts_origin(origin), accepted) << origin;
}

// The guard asks two questions in order. Does Host name this service (421 if not), and, for writes
// and upgrades, does Origin belong to it (403 if not)?
TEST(RequestGuard, HostForEveryRequestOriginForWritesAndUpgrades) {
  const HostRules rules(8443, "127.0.0.1", {});
  auto request = [](std::string method, std::string host, std::string origin,
                    bool upgrade = false) {
    Request r;
    r.method = method;
    r.raw.set("Host", host);
    // An empty origin leaves the header out, which is a different case from sending it with an
    // empty value.
    if (!origin.empty()) r.raw.set("Origin", origin);
    if (upgrade) r.raw.set("Upgrade", "websocket");
    return r;
  };
  struct Case {
    Request request;
    unsigned status;  // 0: may go on
  };
  // A wrong Host gives 421 even when the Origin is good. A foreign Origin is let through for GET,
  // HEAD and OPTIONS, and any other method counts as a write, including the made-up BREW. A
  // missing Origin passes, as clients that are not browsers usually send none. A GET that asks for
  // an upgrade is checked like a write, because browsers do not apply the same-origin policy to
  // WebSocket connections.
  const std::vector<Case> cases = {
      {request("GET", "127.0.0.1:8443", ""), 0},
      {request("GET", "evil.example", ""), 421},
      {request("POST", "evil.example", "http://127.0.0.1:8443"), 421},
      {request("GET", "127.0.0.1:8443", "http://evil.example"), 0},
      {request("HEAD", "127.0.0.1:8443", "http://evil.example"), 0},
      {request("OPTIONS", "127.0.0.1:8443", "http://evil.example"), 0},
      {request("POST", "127.0.0.1:8443", ""), 0},
      {request("POST", "127.0.0.1:8443", "http://evil.example"), 403},
      {request("PUT", "127.0.0.1:8443", "null"), 403},
      {request("PATCH", "127.0.0.1:8443", "http://evil.example"), 403},
      {request("DELETE", "127.0.0.1:8443", "http://evil.example"), 403},
      {request("BREW", "127.0.0.1:8443", "http://evil.example"), 403},
      {request("POST", "127.0.0.1:8443", "kestrow://app"), 0},
      {request("GET", "127.0.0.1:8443", "http://evil.example", true), 403},
      {request("GET", "127.0.0.1:8443", "http://localhost:8443", true), 0},
  };
  for (const auto& c : cases) {
    // An empty result means that the request may go on, and it is mapped to 0 to fit the table.
    const auto refused = guard_request(c.request, rules);
    EXPECT_EQ(refused ? refused->status() : 0u, c.status)
        << c.request.method << " " << c.request.header("Host") << " " << c.request.header("Origin");
  }
}

}  // namespace
}  // namespace halcyr
