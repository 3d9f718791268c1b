// The service against hostile pages and clients: foreign names (DNS rebinding),
// cross-site writes, work done before the token is checked, connection floods.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <fstream>
#include <memory>

#include "base64.h"
#include "crypto.h"
#include "harness.h"

namespace halcyr::testing {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

std::string at(unsigned short port) { return "127.0.0.1:" + std::to_string(port); }

// Resident memory of a process in KiB, from /proc.
long resident_kib(pid_t pid) {
  // A process that has gone leaves the stream unopened, so the loop never runs and the result is
  // -1.
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    // A search limited to position 0 is a prefix test. For "VmRSS:   5120 kB", substr(6) drops the
    // label, stol skips the blanks and stops at " kB", giving 5120.
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  // No real reading is negative, so a caller can tell failure apart by requiring a value above 0.
  return -1;
}

// A raw connection for requests sent piece by piece.
struct Connection {
  // Must stay declared before the socket, which is built on it and has to be destroyed first.
  asio::io_context io;
  tcp::socket socket{io};
  explicit Connection(unsigned short port) {
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  }
  // Throws if the connection breaks, which fails the test. Code that expects the server to hang up
  // midway calls asio::write with an error code instead.
  void write(const std::string& bytes) { asio::write(socket, asio::buffer(bytes)); }
  // Reads up to the end of the answer's header (what the server sent first).
  std::string read_header() {
    std::string out;
    boost::system::error_code ec;
    // Errors are dropped and whatever arrived is returned, so a connection closed without an
    // answer gives text that fails the caller's starts_with check. The buffer may also hold bytes
    // beyond the blank line.
    asio::read_until(socket, asio::dynamic_buffer(out), "\r\n\r\n", ec);
    return out;
  }
  std::string read_all() {
    std::string out;
    boost::system::error_code ec;
    // Returns only when the server closes the connection or an error occurs, so it also serves to
    // wait for that close. There is no timeout here: a server that kept the connection open would
    // hang the test.
    asio::read(socket, asio::dynamic_buffer(out), ec);
    return out;
  }
};

class Guard : public ::testing::Test {
 protected:
  static std::filesystem::path interface_dir() {
    auto dir = scratch_dir("dist");
    std::filesystem::create_directories(dir / "assets");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before the service is started.
    std::ofstream(dir / "index.html") << "<!doctype html><title>Kestrow</title>";
    std::ofstream(dir / "assets" / "index-abc.js") << "console.log(1)";
    return dir;
  }
  // Members are initialised in declaration order: the folder must exist before service receives
  // its path, and port can be asked for only once service is built.
  std::filesystem::path dist = interface_dir();
  Devservice service{{"--memory", "--test-controls", "--ui", dist.string(), "--allowed-host",
                      "devbox.lan"}};
  unsigned short port = service.port();
  void TearDown() override { std::filesystem::remove_all(dist); }
};

// Crosses nine requests with ten foreign names, so 90 answers must be 421, then shows that the
// accepted spellings still get through. The check has to come before routing, as pages, assets,
// API calls, test controls and a preflight are all refused alike.
TEST_F(Guard, OnlyTheNamesTheServiceListensOnAreAnswered) {
  struct Target {
    const char* method;
    const char* target;
    std::string body;
  };
  // The request-code entry is the one with a visible side effect: had any of its ten attempts been
  // handled, the outbox read after the loop would hold a mail.
  const std::vector<Target> targets = {
      {"GET", "/", ""},
      {"GET", "/assets/index-abc.js", ""},
      {"GET", "/welcome", ""},
      {"POST", "/auth/request-code", R"({"email":"victim@example.com"})"},
      {"GET", "/v1/health", ""},
      {"GET", "/v1/workspaces", ""},
      {"GET", "/_dev/outbox", ""},
      {"POST", "/_dev/reset", ""},
      {"OPTIONS", "/v1/workspaces", ""},
  };
  const std::string p = std::to_string(port);
  // Each value misses in its own way: another name with the right port, the right address with a
  // wrong port or none, an accepted name that is only the start of a longer one, a different IPv6
  // address, an empty value, and an accepted address followed by "@evil". Matching by prefix or
  // substring would let several of them in.
  const std::vector<std::string> foreign = {
      "rebound.example:" + p,  "rebound.example",      "127.0.0.1:1",  "127.0.0.1",
      "localhost.example:" + p, "127.0.0.1.nip.io:" + p, "[::2]:" + p, "",
      "127.0.0.1:" + p + "@evil", "devbox.lan.evil:" + p};
  for (const auto& t : targets) {
    for (const auto& host : foreign) {
      const auto a = send(port, t.method, t.target,
                          {{"Host", host}, {"Content-Type", "application/json"}}, t.body);
      EXPECT_TRUE(is_problem(a, 421)) << t.method << " " << t.target << " Host: " << host;
    }
  }
  // Nothing reached the handlers: no code was mailed.
  EXPECT_TRUE(send(port, "GET", "/_dev/outbox").json()["mails"].empty());

  // Loopback names need the actual port, while the name given with --allowed-host passes with no
  // port, with 9000 or with the service's own. Letter case is ignored for both kinds.
  for (const std::string& host : std::vector<std::string>{"127.0.0.1:" + p, "localhost:" + p, "LocalHost:" + p,
                                 "[::1]:" + p, "devbox.lan", "devbox.lan:9000", "DEVBOX.lan:" + p}) {
    EXPECT_EQ(send(port, "GET", "/v1/health", {{"Host", host}}).status, 200u) << host;
    EXPECT_EQ(send(port, "GET", "/", {{"Host", host}}).status, 200u) << host;
  }
}

TEST(GuardListen, TheRealPortIsTheOneAccepted) {
  // The harness listens on 127.0.0.1:0: the port the system picked is the one to name.
  Devservice service{{"--memory"}};
  const auto port = service.port();
  EXPECT_EQ(send(port, "GET", "/v1/health", {{"Host", "localhost:" + std::to_string(port)}}).status,
            200u);
  // Port 0 is what was asked for, not what was bound, so a check against the requested setting
  // would wrongly accept this name.
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/health", {{"Host", "localhost:0"}}), 421));
}

// Each foreign origin tries five requests, some carrying a valid token, so a 403 there can't be
// put down to missing credentials. Afterwards the same account is used to show that nothing
// changed, and accepted origins are shown to work.
TEST_F(Guard, WritesFromForeignOriginsAreRefused) {
  const auto user = sign_in(port, "keeper@example.com");
  const std::string own = "http://" + at(port);
  // The "simple" request any page can send with mode: "no-cors": no body, text/plain.
  for (const std::string& origin : std::vector<std::string>{"http://evil.example", "null", "https://127.0.0.1:" +
                                   std::to_string(port) + ".evil.example", "http://127.0.0.1:5274",
                                   "kestrow://app.evil", "http://localhost:1"}) {
    // Had one of these resets been carried out, the account would be gone and the later /auth/me
    // would not answer 200.
    const auto reset = send(port, "POST", "/_dev/reset",
                            {{"Origin", origin}, {"Content-Type", "text/plain"}}, "");
    EXPECT_TRUE(is_problem(reset, 403)) << origin;
    const auto code = send_json(port, "POST", "/auth/request-code", {{"email", "x@example.com"}},
                                {{"Origin", origin}});
    EXPECT_TRUE(is_problem(code, 403)) << origin;
    const auto logout = send(port, "POST", "/auth/logout", bearer(user.token, {{"Origin", origin}}));
    EXPECT_TRUE(is_problem(logout, 403)) << origin;
    const auto rename = send_json(port, "PATCH", "/auth/me", {{"firstName", "Mallory"}},
                                  bearer(user.token, {{"Origin", origin}}));
    EXPECT_TRUE(is_problem(rename, 403)) << origin;
    // A WebSocket upgrade is held to the same rule.
    const auto upgrade = send(port, "GET", "/v1/health",
                              {{"Origin", origin}, {"Upgrade", "websocket"}, {"Connection", "Upgrade"}});
    EXPECT_TRUE(is_problem(upgrade, 403)) << origin;
  }
  // The account and its session survived every attempt.
  const auto me = send(port, "GET", "/auth/me", bearer(user.token));
  ASSERT_EQ(me.status, 200u);
  // The name is still the empty one from sign-in; a rename that slipped through would show
  // "Mallory".
  EXPECT_EQ(me.json()["firstName"], "");

  // Reads stay open to any origin (the browser keeps their answers from foreign pages).
  EXPECT_EQ(send(port, "GET", "/v1/health", {{"Origin", "http://evil.example"}}).status, 200u);
  // The service's own pages, the desktop app, the development server and clients
  // that send no Origin may write.
  for (const std::string& origin : std::vector<std::string>{own, "http://localhost:" + std::to_string(port),
                                   std::string("kestrow://app"), std::string("http://127.0.0.1:5273"),
                                   std::string("http://localhost:5273"),
                                   std::string("http://devbox.lan:8080")}) {
    EXPECT_EQ(send_json(port, "POST", "/auth/request-code", {{"email", "ok@example.com"}},
                        {{"Origin", origin}})
                  .status,
              202u)
        << origin;
    // Moves the service's clock on by ten minutes between rounds, as each round asks for a code
    // for the same address. This call sends no Origin itself.
    send(port, "POST", "/_dev/clock", {{"Content-Type", "application/json"}},
         R"({"advance_ms": 600000})");  // keep clear of the per-address limit
  }
  // Kept last because it wipes the account that the earlier checks rely on.
  EXPECT_EQ(send(port, "POST", "/_dev/reset", {{"Origin", own}}).status, 200u);
  EXPECT_EQ(send(port, "GET", "/auth/me", bearer(user.token)).status, 401u);  // wiped, as asked
}

TEST_F(Guard, AnUnauthenticatedBodyIsRefusedBeforeItIsRead) {
  const std::string big = std::to_string(40 * 1024 * 1024);
  // Left without its closing blank line so that each block can add headers of its own before
  // ending it. The declared length is 41943040 bytes.
  const std::string head = "POST /v1/chat HTTP/1.1\r\nHost: " + at(port) +
                           "\r\nContent-Type: application/json\r\nContent-Length: " + big;
  {
    // The answer comes while the body has not been sent at all.
    Connection c(port);
    c.write(head + "\r\n\r\n");
    const std::string answer = c.read_header();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 401")) << answer;
  }
  {
    // No 100 Continue invites the body of a request that will be refused.
    Connection c(port);
    c.write(head + "\r\nExpect: 100-continue\r\n\r\n");
    // An interim "HTTP/1.1 100 Continue" would be the first header read here and would fail the
    // check.
    const std::string answer = c.read_header();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 401")) << answer;
  }
  {
    // A bad token, or an unknown route, is refused the same way.
    Connection c(port);
    c.write("POST /v1/chat HTTP/1.1\r\nHost: " + at(port) +
            "\r\nAuthorization: Bearer x.y.z\r\nContent-Length: " + big + "\r\n\r\n");
    EXPECT_TRUE(c.read_header().starts_with("HTTP/1.1 401"));
    Connection d(port);
    d.write("POST /v1/nowhere HTTP/1.1\r\nHost: " + at(port) + "\r\nContent-Length: " + big +
            "\r\n\r\n");
    // With no token sent, an unknown route still answers 404 rather than 401, and does so without
    // waiting for the declared body.
    EXPECT_TRUE(d.read_header().starts_with("HTTP/1.1 404"));
  }

  // Sending the whole 40 MiB anyway leaves the server's memory where it was.
  const long before = resident_kib(service.pid());
  // Rules out the -1 of a failed reading, which would make the growth computed below meaningless.
  ASSERT_GT(before, 0);
  for (int i = 0; i < 3; ++i) {
    Connection c(port);
    c.write(head + "\r\n\r\n");
    const std::string chunk(1024 * 1024, 'x');
    boost::system::error_code ec;
    // Forty chunks of 1 MiB make up the declared length exactly. The server may close early, so a
    // write error ends the loop instead of failing the test.
    for (int mib = 0; mib < 40 && !ec; ++mib) asio::write(c.socket, asio::buffer(chunk), ec);
    // Waits for the connection to end, so that memory is measured after the server has dealt with
    // it.
    c.read_all();
  }
  const long after = resident_kib(service.pid());
  // The limit is 8192 KiB. Keeping just one of the three bodies in memory would add about 40960
  // KiB, so the margin absorbs ordinary allocator growth without hiding buffering.
  EXPECT_LT(after - before, 8 * 1024) << "VmRSS grew from " << before << " to " << after << " KiB";
  EXPECT_EQ(send(port, "GET", "/v1/health").status, 200u);
}

TEST(GuardConnections, TheCapAndTheHeaderDeadlineHold) {
  // The cap equals the number of slow clients below, and the one-second deadline keeps the wait
  // for their release short.
  Devservice service{{"--memory", "--max-connections", "4", "--header-timeout", "1"}};
  const auto port = service.port();
  // Four clients that never finish their header hold every connection.
  std::vector<std::unique_ptr<Connection>> slow;
  for (int i = 0; i < 4; ++i) {
    slow.push_back(std::make_unique<Connection>(port));
    // The Host line ends but the blank line is missing, so the header stays unfinished and the
    // deadline keeps running.
    slow.back()->write("GET /v1/health HTTP/1.1\r\nHost: " + at(port) + "\r\n");
  }
  // This fifth connection must arrive before the first slow client times out, so nothing slow may
  // be put between the loop and this request.
  const auto busy = send(port, "GET", "/v1/health");
  EXPECT_TRUE(is_problem(busy, 503));
  EXPECT_EQ(busy.header("retry-after"), "1");
  // Each slow client is cut off at the deadline with a 408, freeing its connection.
  for (auto& c : slow) {
    const std::string answer = c->read_all();
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 408")) << answer;
  }
  EXPECT_EQ(send(port, "GET", "/v1/health").status, 200u);
}

// A token signed with the service's key, so that only its content is wrong.
std::string signed_token(const std::string& key, const std::string& header,
                         const std::string& payload) {
  // The signature covers the encoded text, and neither part is parsed here. Broken JSON therefore
  // still gets a valid signature, and the service has to reject it on content.
  const std::string input = base64url_encode(header) + "." + base64url_encode(payload);
  return input + "." + base64url_encode(hmac_sha256(key, input));
}

TEST(GuardTokens, EveryMalformedTokenIs401) {
  const std::string key = "integration-test-signing-key";
  Devservice service{{"--memory", "--token-key", key}};
  const auto port = service.port();
  const auto user = sign_in(port, "token@example.com");
  const std::string sub = user.sub;
  const std::string hs256 = R"({"alg":"HS256","typ":"JWT"})";
  // Uses the sub of an account that exists and an exp far in the future, so a derived case isn't
  // refused for an unknown user or for expiry.
  const std::string good_payload =
      R"({"sub":")" + sub + R"(","jti":"j1","iat":1,"exp":4102444800})";
  // Without this control, a mistake in signed_token would make every signed case below answer 401
  // for the wrong reason.
  ASSERT_EQ(send(port, "GET", "/auth/me", bearer(signed_token(key, hs256, good_payload))).status,
            200u);  // the fixture signs as the service does

  // Apart from the unsigned strings at the top, each case departs from the accepted token in one
  // respect, so a 401 points to that check. The exp of 18446744073709551615 is the largest
  // unsigned 64-bit value and does not fit a signed one.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"one part", "abc"},
      {"two parts", "a.b"},
      {"four parts", "a.b.c.d"},
      {"not Base64", "!!.??.**"},
      {"alg a number", signed_token(key, R"({"alg":5})", good_payload)},
      {"alg null", signed_token(key, R"({"alg":null})", good_payload)},
      {"alg an object", signed_token(key, R"({"alg":{"x":1}})", good_payload)},
      {"alg none", signed_token(key, R"({"alg":"none"})", good_payload)},
      {"header a list", signed_token(key, R"(["HS256"])", good_payload)},
      {"header not JSON", signed_token(key, "{alg", good_payload)},
      {"payload not JSON", signed_token(key, hs256, "{")},
      {"payload a string", signed_token(key, hs256, R"("sub")")},
      {"sub a number", signed_token(key, hs256, R"({"sub":7,"jti":"j","exp":4102444800})")},
      {"sub empty", signed_token(key, hs256, R"({"sub":"","jti":"j","exp":4102444800})")},
      {"jti missing", signed_token(key, hs256, R"({"sub":")" + sub + R"(","exp":4102444800})")},
      {"exp text",
       signed_token(key, hs256, R"({"sub":")" + sub + R"(","jti":"j","exp":"4102444800"})")},
      {"exp fractional",
       signed_token(key, hs256, R"({"sub":")" + sub + R"(","jti":"j","exp":4102444800.5})")},
      {"exp past what milliseconds hold",
       signed_token(key, hs256,
                    R"({"sub":")" + sub + R"(","jti":"j","exp":18446744073709551615})")},
      {"exp overflowing when scaled",
       signed_token(key, hs256, R"({"sub":")" + sub + R"(","jti":"j","exp":9223372036854775})")},
      {"exp negative",
       signed_token(key, hs256, R"({"sub":")" + sub + R"(","jti":"j","exp":-1})")},
      {"iat text", signed_token(key, hs256,
                                R"({"sub":")" + sub + R"(","jti":"j","iat":"x","exp":4102444800})")},
      {"iat a list", signed_token(key, hs256,
                                  R"({"sub":")" + sub + R"(","jti":"j","iat":[],"exp":4102444800})")},
      {"signed with another key", signed_token("another-key-entirely!", hs256, good_payload)},
  };
  for (const auto& [name, token] : cases) {
    // Both an account route and an API route are tried, so the two must refuse a bad token in the
    // same way.
    for (const char* target : {"/auth/me", "/v1/workspaces"}) {
      const auto a = send(port, "GET", target, {{"Authorization", "Bearer " + token}});
      EXPECT_TRUE(is_problem(a, 401)) << name << " on " << target;
      EXPECT_EQ(a.header("www-authenticate"), "Bearer") << name;
    }
  }
  // Searches everything the service wrote to stderr, so a 500 logged during any request of this
  // test counts, not just the answers checked above.
  EXPECT_EQ(service.stderr_text().find(" 500 "), std::string::npos);
}

TEST(GuardHeaders, InputNeverBecomesAHeaderLine) {
  Devservice service{{"--memory", "--test-controls"}};
  const auto port = service.port();
  // Covers CRLF, a lone LF, a trailing CR, NUL, DEL and a non-ASCII character. The NUL value needs
  // its explicit length of 2: built from the literal alone, the string would stop at the NUL and
  // become a valid "1".
  for (const std::string& value : std::vector<std::string>{"1\r\nSet-Cookie: stolen=1", "1\nX-Injected: yes", "1\r",
                                  std::string("1\0", 2), "1\x7f", "\xc3\xa9"}) {
    const auto a = send_json(port, "POST", "/_dev/faults",
                             {{"path", "/v1/health"}, {"status", 503}, {"retry_after", value}});
    // The value is refused when the fault is set up, not when the header would be written. ASSERT
    // stops the test here because the next line indexes into the error list.
    ASSERT_TRUE(is_problem(a, 422)) << value;
    EXPECT_EQ(a.json()["errors"][0]["loc"], nlohmann::json::array({"body", "retry_after"}));
  }
  const auto health = send(port, "GET", "/v1/health");
  EXPECT_EQ(health.status, 200u);  // no fault was armed
  EXPECT_FALSE(health.has_header("set-cookie"));
  // Seconds and HTTP dates still work.
  for (const std::string& value : std::vector<std::string>{"120", "Wed, 21 Oct 2026 07:28:00 GMT"}) {
    // With times at 1 the request below uses the fault up, so the second value starts with none
    // pending.
    ASSERT_EQ(send_json(port, "POST", "/_dev/faults",
                        {{"path", "/v1/health"}, {"status", 503}, {"retry_after", value},
                         {"times", 1}})
                  .status,
              201u);
    EXPECT_EQ(send(port, "GET", "/v1/health").header("retry-after"), value);
  }
  // A Host or Origin carrying junk is refused, not echoed.
  const auto junk = send(port, "POST", "/_dev/reset",
                         {{"Origin", "http://127.0.0.1:5273\tx"}});
  EXPECT_TRUE(is_problem(junk, 403));
  EXPECT_FALSE(junk.has_header("access-control-allow-origin"));
}

}  // namespace
}  // namespace halcyr::testing
