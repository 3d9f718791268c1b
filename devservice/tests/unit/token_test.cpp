/*
 * Checks that a signed token comes back with its claims and is refused when it has expired, was
 * signed with another key, was altered or is not a token at all. issue and verify both take the
 * current time as an argument, so expiry can be tested to the millisecond. A refusal carries no
 * claims and names its fault.
 */
#include "token.h"

#include <gtest/gtest.h>

#include "crypto.h"

namespace halcyr {
namespace {

constexpr TimeMs kNow = 1'800'000'000'000;
constexpr TimeMs kHour = 3'600'000;

TEST(Token, IssuedTokenVerifiesWithItsClaims) {
  TokenSigner signer("a-test-key-of-some-length");
  const std::string token = signer.issue("user-1", kNow, kHour);
  const auto check = signer.verify(token, kNow + 1000);
  ASSERT_TRUE(check.claims);
  EXPECT_EQ(check.claims->sub, "user-1");
  EXPECT_EQ(check.claims->expires_at, kNow + kHour);
  EXPECT_FALSE(check.claims->jti.empty());
  // Two tokens for the same user at the same millisecond still differ in jti, so one can be
  // revoked without the other.
  EXPECT_NE(signer.verify(signer.issue("user-1", kNow, kHour), kNow).claims->jti,
            check.claims->jti);
}

TEST(Token, ExpiresExactlyAtExp) {
  TokenSigner signer("a-test-key-of-some-length");
  const std::string token = signer.issue("user-1", kNow, kHour);
  EXPECT_TRUE(signer.verify(token, kNow + kHour - 1).claims);
  const auto late = signer.verify(token, kNow + kHour);
  EXPECT_FALSE(late.claims);
  EXPECT_EQ(late.fault, TokenFault::expired);
}

TEST(Token, RefusesOtherKeysTamperingAndJunk) {
  TokenSigner signer("a-test-key-of-some-length");
  TokenSigner other("another-key-entirely-here");
  const std::string token = signer.issue("user-1", kNow, kHour);

  EXPECT_EQ(other.verify(token, kNow).fault, TokenFault::bad_signature);

  // Swap the payload for one naming someone else, keeping the signature.
  const auto first = token.find('.');
  const auto second = token.find('.', first + 1);
  // The last substr starts at the second dot, so it brings the dot and the old signature along.
  // The forged exp lies far in the future, which leaves the signature as the reason for refusal.
  const std::string forged = token.substr(0, first) + "." +
                             base64url_encode(R"({"sub":"admin","exp":9999999999,"jti":"x"})") +
                             token.substr(second);
  EXPECT_EQ(signer.verify(forged, kNow).fault, TokenFault::bad_signature);

  // An unsigned ("none") header is never accepted.
  const std::string unsigned_token =
      base64url_encode(R"({"alg":"none"})") + "." +
      base64url_encode(R"({"sub":"admin","exp":9999999999,"jti":"x"})") + ".";
  EXPECT_FALSE(signer.verify(unsigned_token, kNow).claims);

  // Too few parts, too many parts, and three parts that are not base64url: these are malformed,
  // not badly signed.
  for (const char* junk : {"", "abc", "a.b", "a.b.c.d", "!!.??.**"}) {
    EXPECT_EQ(signer.verify(junk, kNow).fault, TokenFault::malformed) << junk;
  }
}

}  // namespace
}  // namespace halcyr
