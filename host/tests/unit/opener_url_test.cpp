/*
 * Checks openerScopeAllows, originOf and percentDecode on fixed strings. The two address checks
 * are value tables: a row holds an address and the expected answer, one TEST_P body compares them,
 * and the address is streamed so that a failing row can be recognised. The functions are called
 * directly and the tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "kestrow/opener.h"
#include "kestrow/url.h"

namespace kestrow {
namespace {

struct ScopeCase {
  std::string url;
  bool allowed;
};

class OpenerScopeTest : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(OpenerScopeTest, HttpsOnly) {
  EXPECT_EQ(openerScopeAllows(GetParam().url), GetParam().allowed) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Part12, OpenerScopeTest,
    ::testing::Values(
        ScopeCase{"https://example.com", true}, ScopeCase{"https://example.com/", true},
        ScopeCase{"https://example.com/a/b?c=d#e", true}, ScopeCase{"HTTPS://Example.COM/x", true},
        ScopeCase{"https://user@example.com:8443/x", true}, ScopeCase{"https://[::1]:8443/", true},
        ScopeCase{"https://127.0.0.1/", true}, ScopeCase{"http://example.com", false},
        ScopeCase{"mailto:a@example.com", false}, ScopeCase{"tel:+15551234", false},
        ScopeCase{"javascript:alert(1)", false}, ScopeCase{"file:///etc/passwd", false},
        ScopeCase{"ftp://example.com", false}, ScopeCase{"kestrow://app/", false},
        ScopeCase{"https:example.com", false}, ScopeCase{"https:/example.com", false},
        ScopeCase{"https://", false}, ScopeCase{"https:///path", false},
        ScopeCase{"//example.com", false}, ScopeCase{"example.com", false}, ScopeCase{"", false},
        ScopeCase{" https://example.com", false}, ScopeCase{"https://exa mple.com", false},
        ScopeCase{"https://example.com/\n", false},
        ScopeCase{"https://example.com:99999/", false}));

struct OriginCase {
  std::string url;
  std::string origin;  // empty: none
};

class OriginTest : public ::testing::TestWithParam<OriginCase> {};

TEST_P(OriginTest, Serialises) {
  auto origin = originOf(GetParam().url);
  // value_or folds a missing origin into "", so a row with an empty origin expects no origin for
  // that address.
  EXPECT_EQ(origin.value_or(""), GetParam().origin) << GetParam().url;
}

// A port is dropped only when it is the default of its own scheme: 443 disappears from https but
// stays on http.
INSTANTIATE_TEST_SUITE_P(
    Urls, OriginTest,
    ::testing::Values(OriginCase{"http://127.0.0.1:8443/", "http://127.0.0.1:8443"},
                      OriginCase{"https://app.example/", "https://app.example"},
                      OriginCase{"https://app.example:443/x", "https://app.example"},
                      OriginCase{"http://app.example:80", "http://app.example"},
                      OriginCase{"http://app.example:443", "http://app.example:443"},
                      OriginCase{"HTTP://APP.example/", "http://app.example"},
                      OriginCase{"kestrow://app/index.html", "kestrow://app"},
                      OriginCase{"kestrow://app", "kestrow://app"}, OriginCase{"about:blank", ""},
                      OriginCase{"data:text/html,x", ""}, OriginCase{"nonsense", ""}));

TEST(PercentDecode, Decodes) {
  EXPECT_EQ(percentDecode("a%20b"), "a b");
  EXPECT_EQ(percentDecode("%2F%2f"), "//");
  EXPECT_EQ(percentDecode("100%"), "100%");
  EXPECT_EQ(percentDecode("%4"), "%4");
  // A broken escape is copied through and decoding resumes right after it: "%zz" stays and "%41"
  // becomes "A".
  EXPECT_EQ(percentDecode("%zz%41"), "%zzA");
  // The result is raw bytes: two escapes give the two UTF-8 bytes of one character.
  EXPECT_EQ(percentDecode("%C3%A9"), "\xC3\xA9");
}

}  // namespace
}  // namespace kestrow
