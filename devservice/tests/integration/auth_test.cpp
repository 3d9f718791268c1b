// Sign-in through the outbox, the code rules, the profile and sign-out.
#include <gtest/gtest.h>

#include "harness.h"

namespace halcyr::testing {
namespace {

// Exercises sign-in, tokens and the profile against a live service. A code is requested by
// address, read back from the test outbox and exchanged for a bearer token, which then opens the
// account routes. Time limits are reached by moving the service's clock through a test route
// instead of waiting. Each test starts its own service, so mail counts and try counts begin at
// zero, and the port can only be read once the service member exists.
class Auth : public ::testing::Test {
 protected:
  Devservice service{{"--memory", "--test-controls"}};
  unsigned short port = service.port();

  // Returns the whole answer without checking it, because callers test refusals as often as
  // successes.
  Answer verify(const std::string& email, const std::string& code) {
    return send_json(port, "POST", "/auth/verify-code", {{"email", email}, {"code", code}});
  }
  // The ASSERT leaves only this helper when it fails. The calling test carries on with the failure
  // recorded.
  void request_code(const std::string& email) {
    ASSERT_EQ(send_json(port, "POST", "/auth/request-code", {{"email", email}}).status, 202u);
  }
  // Gives a well-formed code that is certain to differ: "000000" becomes "000001", and anything
  // else becomes "000000". A fixed wrong code could match the real one by chance.
  static std::string wrong(const std::string& code) {
    return code == "000000" ? "000001" : "000000";
  }
};

TEST_F(Auth, RoundTripThroughTheOutbox) {
  // The spaces and capitals are deliberate. The mail, the printed line and the profile must all
  // show the trimmed, lower-case address.
  const auto sent =
      send_json(port, "POST", "/auth/request-code", {{"email", "  Ada@Example.COM "}});
  ASSERT_EQ(sent.status, 202u);
  // In seconds, the same ten minutes that other tests step over as 10 * 60 * 1000 milliseconds.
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
  // Two dots mean a token of three parts.
  EXPECT_EQ(std::count(token.begin(), token.end(), '.'), 2);

  const auto me = send(port, "GET", "/auth/me", bearer(token));
  ASSERT_EQ(me.status, 200u);
  EXPECT_EQ(me.json()["email"], "ada@example.com");
  EXPECT_EQ(me.json()["sub"], j["sub"]);
  EXPECT_EQ(me.json()["emailVerified"], true);

  // A code works once; the second sign-in of the address is not a new user.
  EXPECT_TRUE(is_problem(verify("ada@example.com", code), 400));
  // Goes through a new code, since the first is used up. The matching `sub` shows that the address
  // leads back to the same account.
  const auto again = sign_in(port, "ada@example.com");
  EXPECT_FALSE(again.new_user);
  EXPECT_EQ(again.sub, j["sub"]);

  const std::string log = service.stderr_text();
  // Finding the request first shows that the log was being written, so the two absence checks
  // after it mean something.
  EXPECT_NE(log.find("POST /auth/verify-code 200"), std::string::npos);
  EXPECT_EQ(log.find(code), std::string::npos);
  EXPECT_EQ(log.find(token), std::string::npos);
}

TEST_F(Auth, WrongCodeSaysSoAndFiveWrongTriesLockTheCode) {
  request_code("lock@example.com");
  const std::string code = latest_code(port, "lock@example.com");
  // Counts the remaining tries down from "4 tries left." to "1 try left.", so the singular is
  // covered on the last pass.
  for (int left = 4; left >= 1; --left) {
    const auto a = verify("lock@example.com", wrong(code));
    ASSERT_TRUE(is_problem(a, 400));
    EXPECT_EQ(a.json()["detail"], "That code is not correct. " + std::to_string(left) +
                                      (left == 1 ? " try" : " tries") + " left.");
  }
  // The fifth wrong try is itself still answered with 400. The 429 answers start with the next
  // attempt.
  const auto fifth = verify("lock@example.com", wrong(code));
  ASSERT_TRUE(is_problem(fifth, 400));
  EXPECT_NE(fifth.json()["detail"].get<std::string>().find("locked"), std::string::npos);

  const auto locked = verify("lock@example.com", code);  // even the right code
  EXPECT_TRUE(is_problem(locked, 429));
  // The tolerance takes anything from 540 to 660 seconds, which leaves room for time spent by the
  // test itself.
  EXPECT_NEAR(std::stoi(locked.header("retry-after")), 600, 60);

  // Asking for a new code does not lift the lock while the locked code is pending.
  const auto again = send_json(port, "POST", "/auth/request-code", {{"email", "lock@example.com"}});
  ASSERT_TRUE(is_problem(again, 429));
  EXPECT_EQ(again.json()["type"], "urn:halcyr:problem:code-locked");
  EXPECT_NEAR(std::stoi(again.header("retry-after")), 600, 60);
  // Still one mail, so the refused request did not send a code.
  EXPECT_EQ(send(port, "GET", "/_dev/outbox?to=lock@example.com").json()["mails"].size(), 1u);

  // Once it has run out, a new code can be asked for and used.
  send_json(port, "POST", "/_dev/clock", {{"advance_ms", 10 * 60 * 1000}});
  request_code("lock@example.com");
  EXPECT_EQ(verify("lock@example.com", latest_code(port, "lock@example.com")).status, 200u);
}

TEST_F(Auth, AskingForANewCodeKeepsTheWrongTries) {
  request_code("guess@example.com");
  // Three wrong tries leave two. If the new code requested next reset the count, the fourth try
  // would report 4 left instead of 1.
  for (int i = 0; i < 3; ++i)
    verify("guess@example.com", wrong(latest_code(port, "guess@example.com")));
  request_code("guess@example.com");
  const std::string code = latest_code(port, "guess@example.com");
  const auto fourth = verify("guess@example.com", wrong(code));
  ASSERT_TRUE(is_problem(fourth, 400));
  EXPECT_EQ(fourth.json()["detail"], "That code is not correct. 1 try left.");
  request_code("guess@example.com");
  const auto fifth = verify("guess@example.com", wrong(latest_code(port, "guess@example.com")));
  EXPECT_NE(fifth.json()["detail"].get<std::string>().find("locked"), std::string::npos);
  // Even the correct current code is refused, because the fifth wrong try locked the address
  // across three successive codes.
  EXPECT_TRUE(is_problem(verify("guess@example.com", latest_code(port, "guess@example.com")), 429));
}

TEST_F(Auth, CodeRequestsAreLimitedPerAddress) {
  for (int i = 0; i < 5; ++i) request_code("often@example.com");
  // Sent to the resend route on purpose: it draws on the same allowance as the five requests
  // before it.
  const auto sixth =
      send_json(port, "POST", "/auth/resend-code", {{"email", "often@example.com"}});
  ASSERT_TRUE(is_problem(sixth, 429));
  EXPECT_EQ(sixth.json()["type"], "urn:halcyr:problem:too-many-code-requests");
  EXPECT_NEAR(std::stoi(sixth.header("retry-after")), 600, 60);
  // Five mails for six requests, so the refused one sent nothing.
  EXPECT_EQ(send(port, "GET", "/_dev/outbox?to=often@example.com").json()["mails"].size(), 5u);
  // Another address is not held back by it.
  request_code("seldom@example.com");
  // The window slides: the first request leaves it after ten minutes.
  send_json(port, "POST", "/_dev/clock", {{"advance_ms", 10 * 60 * 1000}});
  // The helper asserts 202, which makes this call the check that the address is free again.
  request_code("often@example.com");
}

TEST(AuthLimits, CodeRequestsAreLimitedPerClient) {
  // Starts its own service without the test controls, as nothing here needs the outbox or the
  // clock.
  Devservice service{{"--memory"}};
  const auto port = service.port();
  // Thirty different addresses, one request each, stay far below the five allowed per address.
  // Only the limit per client can stop the next request, which uses a new address too.
  for (int i = 0; i < 30; ++i) {
    const auto a = send_json(port, "POST", "/auth/request-code",
                             {{"email", "many" + std::to_string(i) + "@example.com"}});
    ASSERT_EQ(a.status, 202u) << i;
  }
  const auto over =
      send_json(port, "POST", "/auth/request-code", {{"email", "one.more@example.com"}});
  ASSERT_TRUE(is_problem(over, 429));
  EXPECT_NEAR(std::stoi(over.header("retry-after")), 600, 60);
}

TEST_F(Auth, AddressesWithControlCharactersAreRefused) {
  // Covers escape, bell, delete, a two-byte UTF-8 control character (U+009B) and carriage return.
  // The literal is split after \x9b because a hex escape would otherwise swallow the digits 31
  // that follow.
  for (const std::string email : {"a\x1b[31m@example.com", "a@example.com\x07",
                                  "a\x7f@example.com", "a\xc2\x9b" "31m@example.com",
                                  "a\r@example.com"}) {
    const auto a = send_json(port, "POST", "/auth/request-code", {{"email", email}});
    ASSERT_TRUE(is_problem(a, 422)) << email;
    EXPECT_EQ(a.json()["errors"][0]["loc"], nlohmann::json::array({"body", "email"}));
  }
  EXPECT_TRUE(send(port, "GET", "/_dev/outbox").json()["mails"].empty());
  // Nothing of it reached the operator's terminal.
  for (const auto& line : service.stdout_lines()) EXPECT_EQ(line.find('\x1b'), std::string::npos);
}

TEST_F(Auth, CodeExpiresAfterTenMinutes) {
  request_code("late@example.com");
  const std::string code = latest_code(port, "late@example.com");
  // Moves on by exactly the stated lifetime, so a code must already be invalid at its full age and
  // not only after it.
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
  // Two codes can be equal by chance, and then trying the first would use up the second. When they
  // differ, this costs one try and leaves enough for the valid code.
  if (first != second) EXPECT_TRUE(is_problem(verify("twice@example.com", first), 400));
  EXPECT_EQ(verify("twice@example.com", second).status, 200u);
}

TEST_F(Auth, NoCodeRequested) {
  // No code was requested for this address, so any six digits do.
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

  // Only the last name is sent. The first name and role from the earlier update must survive.
  const auto only_last =
      send_json(port, "PATCH", "/auth/me", {{"lastName", "Byron"}}, bearer(user.token));
  EXPECT_EQ(only_last.json()["firstName"], "Ada");
  EXPECT_EQ(only_last.json()["lastName"], "Byron");
  EXPECT_EQ(only_last.json()["role"], "eng");

  // Both bad fields are reported in one answer, and the read afterwards shows that the address did
  // not change.
  const auto refused = send_json(port, "PATCH", "/auth/me", {{"email", "x@y.z"}, {"firstName", 3}},
                                 bearer(user.token));
  ASSERT_TRUE(is_problem(refused, 422));
  EXPECT_EQ(refused.json()["errors"].size(), 2u);
  EXPECT_EQ(send(port, "GET", "/auth/me", bearer(user.token)).json()["email"], "prof@example.com");
}

TEST_F(Auth, LogoutRevokesOnlyThatToken) {
  // Two sign-ins of one account give tokens that live independently: the first is revoked, and the
  // second must still work.
  const auto first = sign_in(port, "out@example.com");
  const auto second = sign_in(port, "out@example.com");
  EXPECT_EQ(send(port, "POST", "/auth/logout", bearer(first.token)).status, 204u);
  EXPECT_TRUE(is_problem(send(port, "GET", "/auth/me", bearer(first.token)), 401));
  EXPECT_TRUE(is_problem(send(port, "GET", "/v1/workspaces", bearer(first.token)), 401));
  // Signing out needs a valid token too, so doing it twice with the same one is refused.
  EXPECT_TRUE(is_problem(send(port, "POST", "/auth/logout", bearer(first.token)), 401));
  EXPECT_EQ(send(port, "GET", "/auth/me", bearer(second.token)).status, 200u);
}

TEST_F(Auth, TokenExpiresAfterSevenDays) {
  const auto user = sign_in(port, "week@example.com");
  // One minute short of seven days: 604,800,000 - 60,000 = 604,740,000 ms.
  send_json(port, "POST", "/_dev/clock", {{"advance_ms", 7LL * 24 * 3600 * 1000 - 60000}});
  EXPECT_EQ(send(port, "GET", "/auth/me", bearer(user.token)).status, 200u);
  // Advances add up, so this last minute completes the seven days.
  send_json(port, "POST", "/_dev/clock", {{"advance_ms", 60000}});
  const auto late = send(port, "GET", "/auth/me", bearer(user.token));
  ASSERT_TRUE(is_problem(late, 401));
  EXPECT_NE(late.json()["detail"].get<std::string>().find("expired"), std::string::npos);
}

TEST_F(Auth, NoProviderSignInIsPending) {
  EXPECT_TRUE(is_problem(send(port, "GET", "/auth/oidc/session"), 401));
  const auto user = sign_in(port, "oidc@example.com");
  // A valid token makes no difference: being signed in by code does not count as a pending
  // provider sign-in.
  EXPECT_TRUE(is_problem(send(port, "GET", "/auth/oidc/session", bearer(user.token)), 401));
}

}  // namespace
}  // namespace halcyr::testing
