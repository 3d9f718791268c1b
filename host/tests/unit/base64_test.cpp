/*
 * Holds the strict Base64 decoder to exact bytes for good input and exact messages for bad input.
 * One parameterised test runs over a table, where a case with decoded bytes has to succeed and a
 * case without them has to fail with the given text. Offsets in the messages count from 0, and
 * symbols appear as decimal character codes.
 */
#include "kestrow/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrow {
namespace {

// The optional keeps two outcomes apart: an empty string is a successful decoding of empty input,
// while nullopt expects a refusal.
struct Base64Case {
  std::string input;
  std::optional<std::string> decoded;  // nullopt: refused
  std::string error;                   // the decoder's message when refused
};

class Base64Test : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64Test, DecodesStrictly) {
  auto result = decodeBase64Strict(GetParam().input);
  if (GetParam().decoded) {
    // A fatal assertion, so that value() is not read from a failed result.
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(std::string(result.value().begin(), result.value().end()), *GetParam().decoded);
  } else {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), GetParam().error);
  }
}

// "Zg==" gives f because g has the value 32, whose low four bits, left over after the first byte,
// are zero. In "Zh==" the h is 33, so a leftover bit is set and the symbol is refused by its
// character code 104 at offset 1. Likewise "Zm9=" leaves a bit of the 9 (value 61) unused, where
// "Zm8=" (value 60) does not. A single symbol after full groups of four carries six bits, too few
// for a byte, which makes 1 and 5 invalid lengths.
INSTANTIATE_TEST_SUITE_P(
    Strict, Base64Test,
    ::testing::Values(Base64Case{"", std::string(), ""}, Base64Case{"Zg==", std::string("f"), ""},
                      Base64Case{"Zm8=", std::string("fo"), ""},
                      Base64Case{"Zm9v", std::string("foo"), ""},
                      Base64Case{"Zm9vYmFy", std::string("foobar"), ""},
                      Base64Case{"+/+/", std::string("\xfb\xff\xbf"), ""},
                      Base64Case{"iVBORw0KGgo=", std::string("\x89PNG\r\n\x1a\n"), ""},
                      // a line break, as a wrapped encoder would leave it
                      Base64Case{"Zm9v\nYmFy", std::nullopt, "Invalid symbol 10, offset 4."},
                      Base64Case{"Zm9vYmFy\n", std::nullopt, "Invalid symbol 10, offset 8."},
                      Base64Case{"Zm9v\r\nYmFy", std::nullopt, "Invalid symbol 13, offset 4."},
                      Base64Case{" Zm9v", std::nullopt, "Invalid symbol 32, offset 0."},
                      // the data-URL prefix left in
                      Base64Case{"data:image/png;base64,iVBORw0KGgo=", std::nullopt,
                                 "Invalid symbol 58, offset 4."},
                      // the URL-safe alphabet is not the standard one
                      Base64Case{"-_-_", std::nullopt, "Invalid symbol 45, offset 0."},
                      // bad padding: missing, too much, inside
                      Base64Case{"Zg", std::nullopt, "Invalid padding"},
                      Base64Case{"Zg=", std::nullopt, "Invalid padding"},
                      Base64Case{"Zm8", std::nullopt, "Invalid padding"},
                      Base64Case{"Zm9v=", std::nullopt, "Invalid padding"},
                      Base64Case{"Zm8==", std::nullopt, "Invalid padding"},
                      Base64Case{"Zg===", std::nullopt, "Invalid symbol 61, offset 4."},
                      Base64Case{"Zg==Zg==", std::nullopt, "Invalid symbol 61, offset 2."},
                      Base64Case{"Z===", std::nullopt, "Invalid symbol 61, offset 3."},
                      Base64Case{"Z", std::nullopt, "Invalid input length: 1"},
                      Base64Case{"Zm9vY", std::nullopt, "Invalid input length: 5"},
                      // non-canonical trailing bits
                      Base64Case{"Zh==", std::nullopt, "Invalid last symbol 104, offset 1."},
                      Base64Case{"Zm9=", std::nullopt, "Invalid last symbol 57, offset 2."}));

}  // namespace
}  // namespace kestrow
