/*
 * Checks which addresses the window may load, hand to the system browser or download, and the
 * exact content security policy sent with the interface. A shared test configuration and a start
 * address go into resolveNavigationRules, and the resulting rules answer separately for
 * navigations, main frame documents and downloads. The three answers differ on purpose for the
 * same address, so a change to one of them needs checking against the other tables. The policy
 * tests build on the same deployment origin.
 */
#include "kestrow/navigation.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "kestrow/interface_policy.h"

namespace kestrow {
namespace {

// Sets the origin to a known value and turns the development server off, so that no development
// address joins the allowed origins unless a test asks for it.
HostConfig testConfig() {
  HostConfig c = buildConfig();
  c.deploymentOrigin = "https://app.halcyr.example/";
  c.devServer = false;
  return c;
}

constexpr auto kLink = NavigationTrigger::kLink;
constexpr auto kForm = NavigationTrigger::kForm;
constexpr auto kOther = NavigationTrigger::kOther;
constexpr auto kAllow = NavigationVerdict::kAllow;
constexpr auto kRefuse = NavigationVerdict::kRefuse;
constexpr auto kOpen = NavigationVerdict::kOpenExternally;

struct NavigationCase {
  const char* url;
  NavigationTrigger trigger;
  // True when the navigation came from an action of the operator.
  bool gesture;
  NavigationVerdict verdict;
};

class NavigationTest : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(NavigationTest, Decides) {
  NavigationRules rules = resolveNavigationRules(testConfig(), "kestrow://app/");
  const NavigationCase& c = GetParam();
  EXPECT_EQ(rules.decide({c.url, c.trigger, c.gesture}), c.verdict) << c.url;
}

// An origin is scheme, host and port. Port 443 is the https default, so the address with ":443" is
// the deployment itself, while ":8443" is foreign and goes to the system browser. Scheme and host
// are compared without regard to case. Only https can leave the window, so the http near miss is
// refused even with a gesture, and so is an https address containing a raw space. A blob address
// is judged by the origin inside it, with null allowed here.
INSTANTIATE_TEST_SUITE_P(
    Table, NavigationTest,
    ::testing::Values(
        // The interface's own origins, however the navigation came about.
        NavigationCase{"kestrow://app/", kOther, false, kAllow},
        NavigationCase{"kestrow://app/projects/42?tab=epics#top", kLink, true, kAllow},
        NavigationCase{"KESTROW://APP/docs", kLink, true, kAllow},
        NavigationCase{"https://app.halcyr.example/", kOther, false, kAllow},
        NavigationCase{"https://app.halcyr.example:443/welcome", kForm, true, kAllow},
        NavigationCase{"https://app.halcyr.example/auth/callback?code=1", kOther, false, kAllow},
        // Documents a page makes itself (frames, previews).
        NavigationCase{"about:blank", kOther, false, kAllow},
        NavigationCase{"about:blank#x", kOther, true, kAllow},
        NavigationCase{"about:srcdoc", kOther, false, kAllow},
        NavigationCase{"data:text/html,<p>preview</p>", kOther, false, kAllow},
        NavigationCase{"blob:kestrow://app/5f1c8d2e-0a6b-4c52-9d0e-1d2b3c4d5e6f", kOther, false,
                       kAllow},
        NavigationCase{"blob:null/5f1c8d2e-0a6b-4c52-9d0e-1d2b3c4d5e6f", kOther, false, kAllow},
        NavigationCase{"blob:https://evil.example/5f1c8d2e", kOther, true, kRefuse},
        // A foreign https address the operator followed: to the system browser.
        NavigationCase{"https://evil.example/login", kLink, true, kOpen},
        NavigationCase{"https://evil.example/login", kOther, true, kOpen},
        NavigationCase{"https://docs.halcyr.example/guide?x=1", kLink, true, kOpen},
        // ... but not without the operator, and never a form (it carries what was typed).
        NavigationCase{"https://evil.example/login", kOther, false, kRefuse},
        NavigationCase{"https://evil.example/login", kLink, false, kRefuse},
        NavigationCase{"https://evil.example/collect", kForm, true, kRefuse},
        // Near misses of the allowed origins.
        NavigationCase{"http://app.halcyr.example/", kLink, true, kRefuse},
        NavigationCase{"https://app.halcyr.example:8443/", kLink, true, kOpen},
        NavigationCase{"https://sub.app.halcyr.example/", kLink, true, kOpen},
        NavigationCase{"https://app.halcyr.example.evil.example/", kLink, true, kOpen},
        NavigationCase{"kestrow://other/", kLink, true, kRefuse},
        // Other schemes open nothing.
        NavigationCase{"http://insecure.example/", kLink, true, kRefuse},
        NavigationCase{"mailto:someone@example.com", kLink, true, kRefuse},
        NavigationCase{"tel:+15551234", kLink, true, kRefuse},
        NavigationCase{"file:///etc/passwd", kLink, true, kRefuse},
        NavigationCase{"javascript:alert(1)", kLink, true, kRefuse},
        NavigationCase{"ftp://files.example/", kLink, true, kRefuse},
        NavigationCase{"https://evil.example/a b", kLink, true, kRefuse},
        NavigationCase{"", kOther, false, kRefuse}));

// Stricter than decide: data:, blob: and about:srcdoc addresses, which may fill a frame, are
// refused as the main document, even a blob of the interface's own origin. about:blank stays
// allowed.
TEST(NavigationRules, MainFrameDocumentsComeOnlyFromTheAllowedOrigins) {
  NavigationRules rules = resolveNavigationRules(testConfig(), "kestrow://app/");
  EXPECT_TRUE(rules.allowsMainFrameDocument("kestrow://app/welcome"));
  EXPECT_TRUE(rules.allowsMainFrameDocument("https://app.halcyr.example/"));
  EXPECT_TRUE(rules.allowsMainFrameDocument("about:blank"));
  EXPECT_FALSE(rules.allowsMainFrameDocument("data:text/html,<h1>Sign in</h1>"));
  EXPECT_FALSE(rules.allowsMainFrameDocument("blob:kestrow://app/5f1c8d2e"));
  EXPECT_FALSE(rules.allowsMainFrameDocument("about:srcdoc"));
  EXPECT_FALSE(rules.allowsMainFrameDocument("https://evil.example/"));
  EXPECT_FALSE(rules.allowsMainFrameDocument(""));
}

struct DownloadCase {
  const char* url;
  bool allowed;
};

class DownloadSourceTest : public ::testing::TestWithParam<DownloadCase> {};

// No gesture or trigger is passed, so the address alone decides.
TEST_P(DownloadSourceTest, OnlyTheInterfacesOwnOffersDownload) {
  NavigationRules rules = resolveNavigationRules(testConfig(), "kestrow://app/");
  EXPECT_EQ(rules.allowsDownload(GetParam().url), GetParam().allowed) << GetParam().url;
}

// The rule is the origin of the address or, for a blob, the origin written inside it. That makes
// "blob:null/" and data: addresses fail here although navigation allows them, and about:blank has
// no origin to match.
INSTANTIATE_TEST_SUITE_P(
    Table, DownloadSourceTest,
    ::testing::Values(
        // Bytes the interface fetched and offers (saveBlob), and files its service serves.
        DownloadCase{"blob:kestrow://app/5f1c8d2e-0a6b-4c52-9d0e-1d2b3c4d5e6f", true},
        DownloadCase{"blob:https://app.halcyr.example/5f1c8d2e", true},
        DownloadCase{"https://app.halcyr.example/v1/runs/r1/artifacts/file?path=out.md", true},
        DownloadCase{"kestrow://app/assets/report.pdf", true},
        // A sandboxed frame (model-written content) has an opaque origin: its blobs are
        // "blob:null/…", and it can always write data: addresses.
        DownloadCase{"blob:null/5f1c8d2e-0a6b-4c52-9d0e-1d2b3c4d5e6f", false},
        DownloadCase{"data:application/octet-stream;base64,TVqQAAMAAAAEAAAA", false},
        DownloadCase{"data:text/plain,hello", false},
        // Anything foreign, or near misses of the allowed origins.
        DownloadCase{"blob:https://evil.example/5f1c8d2e", false},
        DownloadCase{"https://evil.example/setup.sh", false},
        DownloadCase{"http://app.halcyr.example/v1/runs/r1/artifacts/file", false},
        DownloadCase{"https://app.halcyr.example.evil.example/x", false},
        DownloadCase{"file:///etc/passwd", false},
        DownloadCase{"about:blank", false},
        DownloadCase{"", false}));

TEST(NavigationRules, OriginsAreThePrivateSchemeTheDeploymentAndTheStartAddress) {
  HostConfig c = testConfig();
  EXPECT_EQ(resolveNavigationRules(c, "kestrow://app/").origins,
            (std::vector<std::string>{"kestrow://app", "https://app.halcyr.example"}));
  // --url: the window may stay where the operator opened it.
  EXPECT_EQ(resolveNavigationRules(c, "http://127.0.0.1:18502/welcome").origins,
            (std::vector<std::string>{"kestrow://app", "https://app.halcyr.example",
                                      "http://127.0.0.1:18502"}));
  // The development address and the start address are the same origin here, so it appears once.
  c.devServer = true;
  c.devUrl = "http://127.0.0.1:5273/";
  EXPECT_EQ(resolveNavigationRules(c, "http://127.0.0.1:5273/").origins,
            (std::vector<std::string>{"kestrow://app", "https://app.halcyr.example",
                                      "http://127.0.0.1:5273"}));
  // A deployment origin that cannot be parsed stops the setup with an exception and is not just
  // left out of the list.
  c.deploymentOrigin = "not a url";
  EXPECT_THROW(resolveNavigationRules(c, "kestrow://app/"), std::invalid_argument);
}

TEST(ContentSecurityPolicy, ForbidsInlineAndForeignScriptAndNamesOnlyTheService) {
  const std::string policy = contentSecurityPolicy(testConfig());
  // The whole text is compared, so reordering directives or sources fails the test even when the
  // meaning stays the same.
  EXPECT_EQ(policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' https://app.halcyr.example data: blob:; font-src 'self' data:; "
            "connect-src 'self' https://app.halcyr.example wss://app.halcyr.example; worker-src 'self'; "
            "frame-src 'self' blob:; object-src 'none'; base-uri 'none'; form-action 'self'; "
            "frame-ancestors 'none'");
  // No service of its own: the page's origin alone.
  EXPECT_EQ(interfaceContentSecurityPolicy("").find("connect-src 'self'; "),
            interfaceContentSecurityPolicy("").find("connect-src"));
  // The terminal channels reach a plain-HTTP service as ws:.
  EXPECT_NE(interfaceContentSecurityPolicy("http://127.0.0.1:8443").find("connect-src 'self' http://127.0.0.1:8443 ws://127.0.0.1:8443; "),
            std::string::npos);
  // Only a web origin has a WebSocket counterpart; the private scheme gives an empty string.
  EXPECT_EQ(webSocketOrigin("kestrow://app"), "");
  for (const char* broad : {"'unsafe-eval'", "*", "https:", "http:", "ws:", "wss:"}) {
    EXPECT_EQ(policy.find(std::string(" ") + broad + " "), std::string::npos) << broad;
    EXPECT_EQ(policy.find(std::string(" ") + broad + ";"), std::string::npos) << broad;
  }
}

}  // namespace
}  // namespace kestrow
