/*
 * Checks the keyed hash against a published vector, the URL-safe base64 codec in both directions,
 * and the shape of random UUIDs.
 */
#include "crypto.h"

#include <gtest/gtest.h>

namespace halcyr {
namespace {

TEST(Crypto, HmacSha256MatchesRfc4231Case2) {
  EXPECT_EQ(to_hex(hmac_sha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Crypto, Base64urlRoundTripsEveryLength) {
  // Built with its length: a NUL would end a plain C string.
  const std::string bytes(
      "\x00\xff\xfe?>~"
      "abc",
      9);
  // Lengths 0 to 9 meet each remainder of a division by three. The bytes 00 ff fe split into the
  // 6-bit values 0, 15, 63 and 62, and the last two are where the URL alphabet differs from the
  // plain one.
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    const std::string in = bytes.substr(0, n);
    const std::string encoded = base64url_encode(in);
    EXPECT_EQ(encoded.find_first_of("+/="), std::string::npos) << encoded;
    std::string out;
    ASSERT_TRUE(base64url_decode(encoded, out));
    EXPECT_EQ(out, in);
  }
}

TEST(Crypto, Base64urlRefusesForeignCharactersAndImpossibleLengths) {
  std::string out;
  EXPECT_FALSE(base64url_decode("ab+c", out));
  EXPECT_FALSE(base64url_decode("ab.c", out));
  // Five characters leave one over, and its 6 bits cannot fill a byte.
  EXPECT_FALSE(base64url_decode("abcde", out));
}

TEST(Crypto, UuidHasVersion4Shape) {
  const std::string id = random_uuid();
  ASSERT_EQ(id.size(), 36u);
  // Index 14 is the first digit of the third group, which holds the version.
  EXPECT_EQ(id[14], '4');
  EXPECT_NE(random_uuid(), id);
}

}  // namespace
}  // namespace halcyr
