/*
 * Checks who may call which host command. A HostConfig is resolved into a PermissionSet, which is
 * then asked about a command, an origin and a window label. The bulk of the cases come from
 * cases(), which crosses commands with origins and windows and names the exact decision expected,
 * so a refusal for the wrong reason fails as well. The single tests after it cover how the
 * configured addresses become the origins of the set.
 */
#include "kestrow/permissions.h"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

// Starts from the built-in configuration and fixes the two fields that decide the origins, so the
// results don't depend on how the build set them. The trailing slash is deliberate input: the
// resolved origin has none.
HostConfig testConfig() {
  HostConfig c = buildConfig();
  c.deploymentOrigin = "https://app.halcyr.example/";
  c.devServer = false;
  return c;
}

struct DecisionCase {
  std::string command;
  std::string origin;
  std::string window;
  PermissionDecision decision;
};

class PermissionTest : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(PermissionTest, Decides) {
  PermissionSet set = resolvePermissionSet(testConfig());
  const auto& c = GetParam();
  EXPECT_EQ(set.decide(c.command, c.origin, c.window), c.decision)
      << c.command << " " << c.origin << " " << c.window;
}

constexpr auto kAllowed = PermissionDecision::kAllowed;
constexpr auto kOrigin = PermissionDecision::kWrongOrigin;
constexpr auto kWindow = PermissionDecision::kWrongWindow;
constexpr auto kNotInSet = PermissionDecision::kCommandNotInSet;

// Builds 127 rows: 7 granted commands times 15 (2 allowed origins with 3 windows, plus 9 other
// origins), then 11 commands outside the set with 2 origins.
std::vector<DecisionCase> cases() {
  std::vector<DecisionCase> out;
  const std::vector<std::string> granted = {
      "save_diagram_png", "open_url",    "start_dragging", "internal_toggle_maximize",
      "app_name",         "app_version", "app_identifier"};
  const std::vector<std::string> allowedOrigins = {"kestrow://app", "https://app.halcyr.example"};
  // Several of these differ from the deployment origin in one part, such as scheme, port or
  // subdomain, so a prefix or suffix match in place of an exact one would fail here.
  const std::vector<std::string> otherOrigins = {"https://evil.example",
                                                 "http://app.halcyr.example",
                                                 "https://app.halcyr.example:8443",
                                                 "https://sub.app.halcyr.example",
                                                 "kestrow://other",
                                                 "null",
                                                 "",
                                                 "file://",
                                                 "http://127.0.0.1:8443"};
  // command x origin x window
  for (const auto& cmd : granted) {
    for (const auto& origin : allowedOrigins) {
      out.push_back({cmd, origin, "main", kAllowed});
      out.push_back({cmd, origin, "other", kWindow});
      out.push_back({cmd, origin, "", kWindow});
    }
    for (const auto& origin : otherOrigins) {
      out.push_back({cmd, origin, "main", kOrigin});
    }
  }
  // Commands outside the set, whoever asks.
  for (const std::string cmd :
       {"reveal_item_in_dir", "set_size", "close", "create", "read_file", "execute",
        "notification_send", "register_shortcut", "clipboard_write", "SAVE_DIAGRAM_PNG", ""}) {
    // Command membership is decided before the origin: a foreign origin still gets
    // kCommandNotInSet, not kWrongOrigin. "SAVE_DIAGRAM_PNG" shows that command names are
    // case-sensitive.
    out.push_back({cmd, "kestrow://app", "main", kNotInSet});
    out.push_back({cmd, "https://evil.example", "main", kNotInSet});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(CommandOriginWindow, PermissionTest, ::testing::ValuesIn(cases()));

TEST(PermissionSet, GrantedToMainForPrivateSchemeAndDeploymentOrigin) {
  PermissionSet set = resolvePermissionSet(testConfig());
  EXPECT_EQ(set.window, "main");
  // Comparing whole vectors also fixes the order, private scheme first, and rules out extra
  // origins.
  EXPECT_EQ(set.origins, (std::vector<std::string>{"kestrow://app", "https://app.halcyr.example"}));
}

TEST(PermissionSet, DefaultPortsAreNormalised) {
  HostConfig c = testConfig();
  c.deploymentOrigin = "HTTPS://App.Halcyr.Example:443/";
  EXPECT_TRUE(resolvePermissionSet(c).allows("open_url", "https://app.halcyr.example", "main"));
  c.deploymentOrigin = "http://127.0.0.1:8443/";
  EXPECT_TRUE(resolvePermissionSet(c).allows("open_url", "http://127.0.0.1:8443", "main"));
  EXPECT_FALSE(resolvePermissionSet(c).allows("open_url", "http://127.0.0.1:5273", "main"));
}

TEST(PermissionSet, DevelopmentBuildGrantsTheDevelopmentOrigin) {
  HostConfig c = testConfig();
  c.devServer = true;
  c.devUrl = "http://127.0.0.1:5273/";
  PermissionSet set = resolvePermissionSet(c);
  EXPECT_TRUE(set.allows("save_diagram_png", "http://127.0.0.1:5273", "main"));
  // The development origin is added beside the deployment origin and doesn't replace it.
  EXPECT_TRUE(set.allows("save_diagram_png", "https://app.halcyr.example", "main"));
}

TEST(PermissionSet, DeploymentOriginMustBeAUrl) {
  HostConfig c = testConfig();
  c.deploymentOrigin = "not a url";
  // An address without an origin stops the resolution with an exception; it is not skipped to
  // leave a smaller set.
  EXPECT_THROW(resolvePermissionSet(c), std::invalid_argument);
}

}  // namespace
}  // namespace kestrow
