// Problem documents for bad input, CORS and the interface files.
#include <gtest/gtest.h>

#include <fstream>

#include "harness.h"

namespace halcyr::testing {
namespace {

// Drives a real service process over sockets and checks how it refuses bad input, answers
// cross-origin requests, serves interface files and stops. gtest builds a new fixture for each
// TEST_F, so those cases start with a fresh in-memory process and may rely on exact totals, such
// as the number of mails sent. The two plain TESTs start a service in their own body, one because
// it needs files on disk first, the other because it ends the process itself. Most cases follow a
// refusal with a further request, to show that the process survived it.
class Http : public ::testing::Test {
 protected:
  Devservice service{{"--memory"}};
  // Must stay below `service`: members are initialised in declaration order, and this reads the
  // port of the running process.
  unsigned short port = service.port();
};

TEST_F(Http, EveryKindOfBadInputIsAProblem) {
  // The token keeps the /v1 cases from ending in a 401 before their own fault is reached. Signing
  // in also sends one mail, which the count at the end of the test includes.
  const auto user = sign_in(port, "bad@example.com");
  const Headers json = {{"Content-Type", "application/json"}};
  struct Case {
    const char* name;
    std::string method, target;
    Headers headers;
    std::string body;
    unsigned status;
  };
  // The statuses follow how far the input can be read: 400 when the bytes are not valid JSON,
  // UTF-8 or percent-encoding, 422 when the JSON parses but its shape or a field is wrong, and 415
  // when the media type is not JSON.
  const std::vector<Case> cases = {
      {"unknown /v1 route", "GET", "/v1/nothing-here", bearer(user.token), "", 404},
      {"unknown /auth route", "POST", "/auth/nothing-here", {}, "", 404},
      {"wrong method", "DELETE", "/v1/health", {}, "", 405},
      {"malformed JSON", "POST", "/auth/request-code", json, "{\"email\": ", 400},
      {"empty body", "POST", "/auth/request-code", json, "", 400},
      {"not a JSON object", "POST", "/auth/request-code", json, "[\"a@b.c\"]", 422},
      {"wrong field type", "POST", "/auth/request-code", json, R"({"email": 42})", 422},
      {"missing field", "POST", "/auth/verify-code", json, R"({"email": "a@b.c"})", 422},
      {"bad e-mail", "POST", "/auth/request-code", json, R"({"email": "not an address"})", 422},
      {"bad code shape", "POST", "/auth/verify-code", json,
       R"({"email": "a@b.c", "code": "12ab56"})", 422},
      {"not JSON media type",
       "POST",
       "/auth/request-code",
       {{"Content-Type", "text/plain"}},
       R"({"email":"a@b.c"})",
       415},
      {"broken escape", "GET", "/v1/handoff/inbound?principal_id=%zz", bearer(user.token), "", 400},
      {"invalid UTF-8 in a field", "POST", "/auth/request-code", json,
       "{\"email\": \"\xff\xfe@b.c\"}", 400},
  };
  for (const auto& c : cases) {
    const auto a = send(port, c.method, c.target, c.headers, c.body);
    EXPECT_TRUE(is_problem(a, c.status)) << c.name;
    if (a.status == 422) {
      const auto errors = a.json()["errors"];
      // An ASSERT, because indexing element 0 of an empty const array is undefined in
      // nlohmann::json.
      ASSERT_FALSE(errors.empty()) << c.name;
      EXPECT_TRUE(errors[0]["loc"].is_array()) << c.name;
      EXPECT_TRUE(errors[0]["msg"].is_string()) << c.name;
    }
  }
  // A 405 must also say what the route does take; the comparison is exact, so an extra method in
  // the list fails here.
  EXPECT_EQ(send(port, "DELETE", "/v1/health").header("allow"), "GET");
  // The service is still answering, and no account was created by any of it.
  EXPECT_EQ(send(port, "GET", "/v1/health").status, 200u);
  // The single mail is the code from the sign-in above. A second one would mean that a refused
  // request-code call had still mailed somebody.
  EXPECT_EQ(send(port, "GET", "/_dev/outbox").json()["mails"].size(), 1u);
}

TEST_F(Http, FieldErrorsNameTheirFields) {
  const auto a = send_json(port, "POST", "/auth/verify-code", {{"email", 5}, {"code", true}});
  ASSERT_TRUE(is_problem(a, 422));
  const auto errors = a.json()["errors"];
  ASSERT_EQ(errors.size(), 2u);
  // nlohmann::json sorts object keys, so the body goes out with `code` before `email`. The
  // expected order is therefore the service's own, not that of the request.
  EXPECT_EQ(errors[0]["loc"], nlohmann::json::array({"body", "email"}));
  EXPECT_EQ(errors[1]["loc"], nlohmann::json::array({"body", "code"}));
}

TEST_F(Http, BodyOverTheLimitIs413) {
  // 2 * 1024 * 1024 letters plus 17 bytes of JSON around them make 2,097,169 bytes.
  const std::string big = "{\"email\": \"" + std::string(2 * 1024 * 1024, 'a') + "@b.c\"}";
  const auto a =
      send(port, "POST", "/auth/request-code", {{"Content-Type", "application/json"}}, big);
  EXPECT_TRUE(is_problem(a, 413));

  // Without a length up front (chunked), the limit still holds.
  std::string chunked =
      "POST /auth/request-code HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
      "\r\nContent-Type: application/json\r\n"
      "Transfer-Encoding: chunked\r\n\r\n";
  const std::string chunk(512 * 1024, 'a');
  // Chunk sizes are written in hex: 80000 is 524,288, the length of `chunk`, so the two must
  // change together. Three chunks carry 1,572,864 bytes, which means the limit has to lie below
  // 1.5 MiB for this to pass.
  for (int i = 0; i < 3; ++i) chunked += "80000\r\n" + chunk + "\r\n";
  chunked += "0\r\n\r\n";
  const std::string raw = send_raw(port, chunked);
  // `rfind` with position 0 can match only at the start, so this is a "starts with" test on the
  // status line.
  EXPECT_EQ(raw.rfind("HTTP/1.1 413", 0), 0u) << raw.substr(0, 80);
  EXPECT_EQ(send(port, "GET", "/v1/health").status, 200u);
}

TEST_F(Http, GarbageThatIsNotHttpIs400) {
  // `send_raw` reads until the server closes, so the service must also hang up after its answer or
  // this call does not return.
  const std::string raw = send_raw(port, "HELLO THERE\r\n\r\n");
  EXPECT_EQ(raw.rfind("HTTP/1.1 400", 0), 0u) << raw;
  EXPECT_NE(raw.find("application/problem+json"), std::string::npos);
  EXPECT_EQ(send(port, "GET", "/v1/health").status, 200u);
}

TEST_F(Http, CorsPreflightFromTheDevelopmentServer) {
  for (const char* origin : {"http://127.0.0.1:5273", "http://localhost:5273"}) {
    const auto a =
        send(port, "OPTIONS", "/v1/workspaces",
             {{"Origin", origin},
              {"Access-Control-Request-Method", "POST"},
              {"Access-Control-Request-Headers", "authorization,content-type,x-halcyr-workspace"}});
    EXPECT_EQ(a.status, 204u) << origin;
    // The two spellings of loopback are different origins to a browser, so the answer has to echo
    // the one that was sent.
    EXPECT_EQ(a.header("access-control-allow-origin"), origin);
    const std::string allowed = a.header("access-control-allow-headers");
    // The search is case-sensitive, and the last two names were not asked for in the preflight, so
    // the service must list its full set rather than repeat the request.
    for (const char* h : {"Authorization", "Content-Type", "X-Halcyr-Workspace", "Idempotency-Key",
                          "Last-Event-ID"}) {
      EXPECT_NE(allowed.find(h), std::string::npos) << h;
    }
    EXPECT_NE(a.header("access-control-allow-methods").find("PATCH"), std::string::npos);
  }
  const auto stranger =
      send(port, "OPTIONS", "/v1/workspaces",
           {{"Origin", "http://evil.example"}, {"Access-Control-Request-Method", "GET"}});
  // Without this header a browser withholds the answer from the page; the status of the preflight
  // is left open here.
  EXPECT_FALSE(stranger.has_header("access-control-allow-origin"));
}

TEST_F(Http, AnswersToTheDevelopmentServerExposeTheWorkspaceHeader) {
  const auto user = sign_in(port, "cors@example.com");
  const auto ok = send(port, "GET", "/v1/workspaces",
                       bearer(user.token, {{"Origin", "http://127.0.0.1:5273"}}));
  EXPECT_EQ(ok.header("access-control-allow-origin"), "http://127.0.0.1:5273");
  // Page scripts cannot read a custom response header across origins unless it is named here.
  EXPECT_NE(ok.header("access-control-expose-headers").find("X-Halcyr-Workspace"),
            std::string::npos);
  // Failures carry the headers too, so the page can read the problem.
  const auto refused = send(port, "GET", "/v1/workspaces", {{"Origin", "http://localhost:5273"}});
  EXPECT_EQ(refused.status, 401u);
  EXPECT_EQ(refused.header("access-control-allow-origin"), "http://localhost:5273");
}

TEST_F(Http, WithoutAnInterfaceOtherPathsSaySo) {
  const auto a = send(port, "GET", "/welcome");
  ASSERT_TRUE(is_problem(a, 404));
  EXPECT_NE(a.json()["detail"].get<std::string>().find("--ui"), std::string::npos);
}

TEST(HttpInterface, ServesTheBuiltInterfaceWithTheSinglePageFallback) {
  const auto dir = scratch_dir("dist");
  std::filesystem::create_directories(dir / "assets");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // service starts.
  std::ofstream(dir / "index.html") << "<!doctype html><title>Kestrow</title>";
  std::ofstream(dir / "assets" / "index-abc.js") << "console.log(1)";
  Devservice service{{"--memory", "--ui", dir.string()}};
  const auto port = service.port();

  const auto root = send(port, "GET", "/");
  EXPECT_EQ(root.status, 200u);
  EXPECT_EQ(root.header("content-type"), "text/html; charset=utf-8");
  EXPECT_NE(root.body.find("Kestrow"), std::string::npos);

  const auto js = send(port, "GET", "/assets/index-abc.js");
  EXPECT_EQ(js.body, "console.log(1)");
  EXPECT_EQ(js.header("content-type"), "text/javascript; charset=utf-8");

  // None of these paths exists in `dir`, so each has to yield index.html. `/auth/callback` shows
  // that a GET below /auth can be a page, while the POST to an unknown /auth route further down
  // stays a 404.
  for (const char* spa : {"/welcome", "/auth/callback", "/join/tok123", "/workspace/settings"}) {
    const auto a = send(port, "GET", spa);
    EXPECT_EQ(a.status, 200u) << spa;
    EXPECT_NE(a.body.find("Kestrow"), std::string::npos) << spa;
  }
  // A missing asset must not fall back to the page, or a script tag would be handed HTML with
  // status 200.
  EXPECT_TRUE(is_problem(send(port, "GET", "/assets/gone.js"), 404));
  EXPECT_TRUE(is_problem(send(port, "GET", "/../../etc/passwd"), 404));
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/unknown"), 404));  // the API never falls back
  EXPECT_TRUE(is_problem(send(port, "POST", "/auth/unknown"), 404));
  EXPECT_TRUE(is_problem(send(port, "POST", "/welcome"), 405));

  const auto head = send(port, "HEAD", "/");
  EXPECT_EQ(head.status, 200u);
  // HEAD has to announce the length that GET delivers, though it sends no body.
  EXPECT_EQ(head.header("content-length"), std::to_string(root.body.size()));
  std::filesystem::remove_all(dir);
}

TEST(HttpShutdown, SigtermStopsCleanly) {
  Devservice service{{"--memory"}};
  EXPECT_EQ(send(service.port(), "GET", "/v1/health").status, 200u);
  // Zero requires the process to handle SIGTERM and exit by itself; death by the signal would give
  // -1.
  EXPECT_EQ(service.stop(), 0);
}

}  // namespace
}  // namespace halcyr::testing
