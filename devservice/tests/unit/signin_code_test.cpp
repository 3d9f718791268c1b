/*
 * Pins down three parts of signing in by code: the six-digit shape, the hash a code is kept under,
 * and the verdict on a presented code. Time is passed in as milliseconds, so the verdict table can
 * stand exactly on the expiry boundary without waiting. check_code compares the presented value
 * with the stored one as it is, which lets the table use plain words where a hash would stand.
 */
#include "signin_code.h"

#include <gtest/gtest.h>

namespace halcyr {
namespace {

constexpr TimeMs kNow = 1'800'000'000'000;

TEST(SigninCode, GeneratedCodesAreSixDigits) {
  for (int i = 0; i < 50; ++i) EXPECT_TRUE(is_code_shape(generate_code()));
}

TEST(SigninCode, ShapeAcceptsOnlySixDigits) {
  EXPECT_TRUE(is_code_shape("012345"));
  // " 12345" has the right length but a space in it, and the last entry is six full-width digits,
  // which are not ASCII and take three bytes each in UTF-8.
  for (const char* bad : {"", "12345", "1234567", "12a456", " 12345", "１２３４５６"}) {
    EXPECT_FALSE(is_code_shape(bad)) << bad;
  }
}

TEST(SigninCode, HashDependsOnKeyAddressAndCode) {
  const std::string h = hash_code("k", "a@b.c", "123456");
  EXPECT_EQ(h, hash_code("k", "a@b.c", "123456"));
  EXPECT_NE(h, hash_code("k2", "a@b.c", "123456"));
  EXPECT_NE(h, hash_code("k", "x@b.c", "123456"));
  EXPECT_NE(h, hash_code("k", "a@b.c", "123457"));
}

struct CodeCase {
  const char* name;
  std::optional<StoredCode> stored;
  std::string presented;
  TimeMs now;
  CodeVerdict verdict;
  int tries_left;
};

TEST(SigninCode, Verdicts) {
  const StoredCode fresh{"right", kNow + kCodeLifetimeMs, 0};
  // One try short of the lock: a wrong code here is number 5, still reported as wrong but with 0
  // tries left.
  const StoredCode four_wrong{"right", kNow + kCodeLifetimeMs, 4};
  const StoredCode five_wrong{"right", kNow + kCodeLifetimeMs, 5};
  const std::vector<CodeCase> cases = {
      {"no code requested", std::nullopt, "right", kNow, CodeVerdict::missing, 0},
      {"right code", fresh, "right", kNow, CodeVerdict::accepted, 0},
      {"right code just before expiry", fresh, "right", kNow + kCodeLifetimeMs - 1,
       CodeVerdict::accepted, 0},
      {"right code at expiry", fresh, "right", kNow + kCodeLifetimeMs, CodeVerdict::expired, 0},
      {"first wrong try", fresh, "wrong", kNow, CodeVerdict::wrong, 4},
      {"fifth wrong try locks", four_wrong, "wrong", kNow, CodeVerdict::wrong, 0},
      {"locked refuses the right code", five_wrong, "right", kNow, CodeVerdict::locked, 0},
      {"locked wins over expired", five_wrong, "right", kNow + kCodeLifetimeMs, CodeVerdict::locked,
       0},
  };
  for (const auto& c : cases) {
    const CodeCheck check = check_code(c.stored, c.presented, c.now);
    EXPECT_EQ(check.verdict, c.verdict) << c.name;
    EXPECT_EQ(check.tries_left, c.tries_left) << c.name;
  }
}

}  // namespace
}  // namespace halcyr
