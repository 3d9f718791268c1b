// Sign-in through the outbox, the code rules, the profile and sign-out.
#include <gtest/gtest.h>

#include "harness.h"

namespace halcyr::testing {
namespace {

class Auth : public ::testing::Test {
 protected:
  Devservice service{{"--memory", "--test-controls"}};
  unsigned short port = service.port();

  Answer verify(const std::string& email, const std::string& code) {
    return send_json(port, "POST", "/auth/verify-code", {{"email", email}, {"code", code}});
  }
  void request_code(const std::string& email) {
    ASSERT_EQ(send_json(port, "POST", "/auth/request-code", {{"email", email}}).status, 202u);
  }
  static std::string wrong(const std::string& code) {
    return code == "000000" ? "000001" : "000000";
  }
};

TEST_F(Auth, RoundTripThroughTheOutbox) {
  const auto sent =
      send_json(port, "POST", "/auth/request-code", {{"email", "  Ada@Example.COM "}});
  ASSERT_EQ(sent.status, 202u);
  EXPECT_EQ(sent.json()["expires_in"], 600);

  const auto mails = send(port, "GET", "/_dev/outbox").json()["mails"];
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0]["to"], "ada@example.com");
  const std::string code = mails[0]["code"];
  EXPECT_EQ(code.size(), 6u);

  // The code is printed for the operator, and never written to the access log.
  const auto lines = service.stdout_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "sign-in code for ada@example.com: " + code),
            lines.end());

  const auto first = verify("ada@example.com", code);
  ASSERT_EQ(first.status, 200u) << first.body;
  const auto j = first.json();
  EXPECT_TRUE(j["newUser"]);
  EXPECT_EQ(j["token_type"], "bearer");
  const std::string token = j["access_token"];
  EXPECT_EQ(std::count(token.begin(), token.end(), '.'), 2);

  const auto me = send(port, "GET", "/auth/me", bearer(token));
  ASSERT_EQ(me.status, 200u);
  EXPECT_EQ(me.json()["email"], "ada@example.com");
  EXPECT_EQ(me.json()["sub"], j["sub"]);
  EXPECT_EQ(me.json()["emailVerified"], true);

  // A code works once; the second sign-in of the address is not a new user.
  EXPECT_TRUE(is_problem(verify("ada@example.com", code), 400));
  const auto again = sign_in(port, "ada@example.com");
  EXPECT_FALSE(again.new_user);
  EXPECT_EQ(again.sub, j["sub"]);

  const std::string log = service.stderr_text();
  EXPECT_NE(log.find("POST /auth/verify-code 200"), std::string::npos);
  EXPECT_EQ(log.find(code), std::string::npos);
  EXPECT_EQ(log.find(token), std::string::npos);
}

TEST_F(Auth, WrongCodeSaysSoAndFiveWrongTriesLockTheCode) {
  request_code("lock@example.com");
  const std::string code = latest_code(port, "lock@example.com");
  for (int left = 4; left >= 1; --left) {
    const auto a = verify("lock@example.com", wrong(code));
    ASSERT_TRUE(is_problem(a, 400));
    EXPECT_EQ(a.json()["detail"], "That code is not correct. " + std::to_string(left) +
                                      (left == 1 ? " try" : " tries") + " left.");
  }
  const auto fifth = verify("lock@example.com", wrong(code));
  ASSERT_TRUE(is_problem(fifth, 400));
  EXPECT_NE(fifth.json()["detail"].get<std::string>().find("locked"), std::string::npos);

  EXPECT_TRUE(is_problem(verify("lock@example.com", code), 429));  // even the right code

  request_code("lock@example.com");  // a new code unlocks
  EXPECT_EQ(verify("lock@example.com", latest_code(port, "lock@example.com")).status, 200u);
}

TEST_F(Auth, CodeExpiresAfterTenMinutes) {
  request_code("late@example.com");
  const std::string code = latest_code(port, "late@example.com");
  send_json(port, "POST", "/_dev/clock", {{"advance_ms", 10 * 60 * 1000}});
  const auto a = verify("late@example.com", code);
  ASSERT_TRUE(is_problem(a, 400));
  EXPECT_NE(a.json()["detail"].get<std::string>().find("expired"), std::string::npos);
}

TEST_F(Auth, ResendReplacesTheEarlierCode) {
  request_code("twice@example.com");
  const std::string first = latest_code(port, "twice@example.com");
  ASSERT_EQ(send_json(port, "POST", "/auth/resend-code", {{"email", "twice@example.com"}}).status,
            202u);
  const std::string second = latest_code(port, "twice@example.com");
  if (first != second) EXPECT_TRUE(is_problem(verify("twice@example.com", first), 400));
  EXPECT_EQ(verify("twice@example.com", second).status, 200u);
}

TEST_F(Auth, NoCodeRequested) {
  const auto a = verify("nobody@example.com", "123456");
  ASSERT_TRUE(is_problem(a, 400));
  EXPECT_NE(a.json()["detail"].get<std::string>().find("Request a new code"), std::string::npos);
}

TEST_F(Auth, ProfileUpdate) {
  const auto user = sign_in(port, "prof@example.com");
  const auto patched = send_json(
      port, "PATCH", "/auth/me",
      {{"firstName", " Ada "}, {"lastName", "King Lovelace"}, {"role", "eng"}}, bearer(user.token));
  ASSERT_EQ(patched.status, 200u) << patched.body;
  EXPECT_EQ(patched.json()["firstName"], "Ada");
  EXPECT_EQ(patched.json()["lastName"], "King Lovelace");

  const auto only_last =
      send_json(port, "PATCH", "/auth/me", {{"lastName", "Byron"}}, bearer(user.token));
  EXPECT_EQ(only_last.json()["firstName"], "Ada");
  EXPECT_EQ(only_last.json()["lastName"], "Byron");
  EXPECT_EQ(only_last.json()["role"], "eng");

  const auto refused = send_json(port, "PATCH", "/auth/me", {{"email", "x@y.z"}, {"firstName", 3}},
                                 bearer(user.token));
  ASSERT_TRUE(is_problem(refused, 422));
  EXPECT_EQ(refused.json()["errors"].size(), 2u);
  EXPECT_EQ(send(port, "GET", "/auth/me", bearer(user.token)).json()["email"], "prof@example.com");
}

TEST_F(Auth, LogoutRevokesOnlyThatToken) {
  const auto first = sign_in(port, "out@example.com");
  const auto second = sign_in(port, "out@example.com");
  EXPECT_EQ(send(port, "POST", "/auth/logout", bearer(first.token)).status, 204u);
  EXPECT_TRUE(is_problem(send(port, "GET", "/auth/me", bearer(first.token)), 401));
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/workspaces", bearer(first.token)), 401));
  EXPECT_TRUE(is_problem(send(port, "POST", "/auth/logout", bearer(first.token)), 401));
  EXPECT_EQ(send(port, "GET", "/auth/me", bearer(second.token)).status, 200u);
}

TEST_F(Auth, TokenExpiresAfterSevenDays) {
  const auto user = sign_in(port, "week@example.com");
  send_json(port, "POST", "/_dev/clock", {{"advance_ms", 7LL * 24 * 3600 * 1000 - 60000}});
  EXPECT_EQ(send(port, "GET", "/auth/me", bearer(user.token)).status, 200u);
  send_json(port, "POST", "/_dev/clock", {{"advance_ms", 60000}});
  const auto late = send(port, "GET", "/auth/me", bearer(user.token));
  ASSERT_TRUE(is_problem(late, 401));
  EXPECT_NE(late.json()["detail"].get<std::string>().find("expired"), std::string::npos);
}

TEST_F(Auth, NoProviderSignInIsPending) {
  EXPECT_TRUE(is_problem(send(port, "GET", "/auth/oidc/session"), 401));
  const auto user = sign_in(port, "oidc@example.com");
  EXPECT_TRUE(is_problem(send(port, "GET", "/auth/oidc/session", bearer(user.token)), 401));
}

}  // namespace
}  // namespace halcyr::testing
