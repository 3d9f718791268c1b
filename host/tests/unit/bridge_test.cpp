/*
 * Sends commands through the bridge and checks the answers, with a fake platform that records
 * calls instead of touching the desktop. The fixture builds a configuration, registers the host
 * commands and then installs the permission set, and its call helper turns strings into a request.
 * Refusal cases expect an exact message and an untouched platform. The remaining tests look at
 * what reached the platform, which files were named, and what an observer was told.
 */
#include "kestrow/bridge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace kestrow {
namespace {

namespace fs = std::filesystem;

// Each method counts its call before doing anything else, so a failed call is counted too.
// Failures are switched on through the fields: an empty downloads or a true failOpen.
class FakePlatform : public Platform {
 public:
  Expected<std::string> downloadsDir() override {
    ++calls;
    // The folder is empty by default, so a test that saves a diagram has to set it first.
    if (downloads.empty()) return makeError("none");
    return downloads;
  }
  Expected<Unit> openUri(const std::string& url) override {
    ++calls;
    // The address is recorded before the failure check, so a failed opening still shows in opened.
    opened.push_back(url);
    if (failOpen) return makeError("no default handler");
    return Unit{};
  }
  Expected<Unit> startDragging() override {
    ++calls;
    ++drags;
    return Unit{};
  }
  Expected<Unit> toggleMaximize() override {
    ++calls;
    ++toggles;
    return Unit{};
  }
  std::string downloads;
  std::vector<std::string> opened;
  bool failOpen = false;
  // One total over the four methods lets the refusal test rule out all platform activity with a
  // single comparison.
  int calls = 0;
  int drags = 0;
  int toggles = 0;
};

class BridgeTest : public ::testing::Test {
 protected:
  // The origin is set first because both registration and the permission set are given this
  // configuration. It ends in a slash, while the requests name the same origin without one and are
  // still accepted.
  void SetUp() override {
    config_ = buildConfig();
    config_.deploymentOrigin = "https://app.halcyr.example/";
    registerHostCommands(bridge_, config_, platform_);
    bridge_.setPermissions(resolvePermissionSet(config_));
  }
  // The defaults are an origin and a window that the permission set accepts, so a test names them
  // only when they are what it varies.
  BridgeResponse call(const std::string& command, const std::string& args,
                      const std::string& origin = "kestrow://app",
                      const std::string& window = "main") {
    return bridge_.dispatch({command, args, origin, window});
  }

  HostConfig config_;
  // The registered commands go on using this object, which is why a test can change downloads or
  // failOpen after SetUp. Declared before bridge_, it is also destroyed after it.
  FakePlatform platform_;
  Bridge bridge_;
};

struct RefusalCase {
  std::string command;
  std::string args;
  std::string origin;
  std::string window;
  std::string error;
};

// BridgeTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class BridgeRefusalTest : public BridgeTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(BridgeRefusalTest, RefusedBeforeAnythingRuns) {
  const auto& c = GetParam();
  BridgeResponse r = call(c.command, c.args, c.origin, c.window);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, c.error);
  // The message alone would not show that the refusal came before any platform call; the zero
  // count does.
  EXPECT_EQ(platform_.calls, 0);
}

// A complete and decodable payload, so the cases that use it are refused for their origin or
// window and not for their arguments.
const std::string kPng = R"({"name":"x.png","dataBase64":"AAAA"})";

// An absent key and a key of the wrong type give different messages: null for name is present but
// not text. For open_url the key with has to be present, and null is the value that lets the call
// proceed. Key names are case-sensitive, so "Name" leaves name missing, and name is reported
// before dataBase64 when both are absent. The http address of the deployment fails as an origin
// because the scheme is part of the comparison.
INSTANTIATE_TEST_SUITE_P(
    Part12, BridgeRefusalTest,
    ::testing::Values(
        RefusalCase{"frobnicate", "{}", "kestrow://app", "main", "unknown command: frobnicate"},
        RefusalCase{"reveal_item_in_dir", "{}", "kestrow://app", "main",
                    "unknown command: reveal_item_in_dir"},
        RefusalCase{"save_diagram_png", kPng, "https://evil.example", "main",
                    "command save_diagram_png is not allowed for origin \"https://evil.example\""},
        RefusalCase{"open_url", R"({"url":"https://a.example","with":null})", "null", "main",
                    "command open_url is not allowed for origin \"null\""},
        RefusalCase{"start_dragging", "{}", "http://app.halcyr.example", "main",
                    "command start_dragging is not allowed for origin "
                    "\"http://app.halcyr.example\""},
        RefusalCase{"save_diagram_png", kPng, "kestrow://app", "settings",
                    "command save_diagram_png is not allowed in window \"settings\""},
        RefusalCase{"save_diagram_png", "[]", "kestrow://app", "main",
                    "invalid arguments for command save_diagram_png: expected a JSON object"},
        RefusalCase{"save_diagram_png", "not json", "kestrow://app", "main",
                    "invalid arguments for command save_diagram_png: expected a JSON object"},
        RefusalCase{"save_diagram_png", R"({"dataBase64":"AAAA"})", "kestrow://app", "main",
                    "command save_diagram_png missing required key name"},
        RefusalCase{"save_diagram_png", R"({"name":"x.png"})", "kestrow://app", "main",
                    "command save_diagram_png missing required key dataBase64"},
        RefusalCase{"save_diagram_png", R"({"name":7,"dataBase64":"AAAA"})", "kestrow://app",
                    "main", "invalid argument name for command save_diagram_png: expected text"},
        RefusalCase{"save_diagram_png", R"({"name":null,"dataBase64":"AAAA"})", "kestrow://app",
                    "main", "invalid argument name for command save_diagram_png: expected text"},
        RefusalCase{"save_diagram_png", R"({"name":"x","dataBase64":["AAAA"]})", "kestrow://app",
                    "main",
                    "invalid argument dataBase64 for command save_diagram_png: expected text"},
        RefusalCase{"save_diagram_png", R"({"Name":"x","database64":"AAAA"})", "kestrow://app",
                    "main", "command save_diagram_png missing required key name"},
        RefusalCase{"open_url", R"({"url":"https://a.example"})", "kestrow://app", "main",
                    "command open_url missing required key with"},
        RefusalCase{"open_url", R"({"url":42,"with":null})", "kestrow://app", "main",
                    "invalid argument url for command open_url: expected text"},
        RefusalCase{"open_url", R"({"url":"http://a.example","with":null})", "kestrow://app",
                    "main",
                    "not allowed to open url http://a.example: outside the opener scope "
                    "https://**"},
        RefusalCase{"open_url", R"({"url":"mailto:a@b.example","with":null})",
                    "https://app.halcyr.example", "main",
                    "not allowed to open url mailto:a@b.example: outside the opener scope "
                    "https://**"},
        RefusalCase{"open_url", R"({"url":"https://a.example","with":"firefox"})", "kestrow://app",
                    "main", "opening with a named application is not allowed"}));

// The deployment origin may use the command as well as the private scheme. The address reaches the
// platform unchanged, query included, and success carries a JSON null.
TEST_F(BridgeTest, OpenUrlHandsHttpsToTheSystem) {
  BridgeResponse r = call("open_url", R"({"url":"https://docs.halcyr.example/x?y=1","with":null})",
                          "https://app.halcyr.example");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.value.is_null());
  EXPECT_EQ(platform_.opened, std::vector<std::string>{"https://docs.halcyr.example/x?y=1"});
}

TEST_F(BridgeTest, OpenUrlFailureIsReported) {
  platform_.failOpen = true;
  BridgeResponse r = call("open_url", R"({"url":"https://a.example","with":null})");
  EXPECT_FALSE(r.ok);
  // The platform's own text follows the prefix, so the page learns the reason.
  EXPECT_EQ(r.error, "failed to open url: no default handler");
}

TEST_F(BridgeTest, WindowCommands) {
  EXPECT_TRUE(call("start_dragging", "{}").ok);
  EXPECT_TRUE(call("internal_toggle_maximize", "{}").ok);
  EXPECT_EQ(platform_.drags, 1);
  EXPECT_EQ(platform_.toggles, 1);
}

TEST_F(BridgeTest, AppInformation) {
  // The version and the name are compared with literals, so changing either in the host means
  // changing it here as well.
  EXPECT_EQ(call("app_version", "{}").value, "0.2.18");
  EXPECT_EQ(call("app_name", "{}").value, "Halcyr");
  EXPECT_EQ(call("app_identifier", "{}").value, config_.bundleIdentifier);
}

TEST_F(BridgeTest, SaveDiagramPngAnswersThePath) {
  std::string tmpl = (fs::temp_directory_path() / "kestrow-bridge-XXXXXX").string();
  // mkdtemp writes the generated name over the X characters, so it needs a writable buffer, and
  // tmpl holds the real path afterwards.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  platform_.downloads = tmpl;
  BridgeResponse first = call("save_diagram_png", R"({"name":"Flow A.png","dataBase64":"AAAA"})");
  // The same request again must not overwrite the first file: the name loses its space, and the
  // second file gets " (1)" before the extension.
  BridgeResponse second = call("save_diagram_png", R"({"name":"Flow A.png","dataBase64":"AAAA"})");
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_EQ(first.value, tmpl + "/FlowA.png");
  EXPECT_EQ(second.value, tmpl + "/FlowA (1).png");
  BridgeResponse bad = call("save_diagram_png", R"({"name":"x.png","dataBase64":"AA AA"})");
  // The space in "AA AA" has code 32 and stands at offset 2, so the decoder's message comes
  // through behind the command's prefix.
  EXPECT_EQ(bad.error, "invalid png payload: Invalid symbol 32, offset 2.");
  fs::remove_all(tmpl);
  // With an empty folder the fake answers the error "none", which the command then wraps.
  platform_.downloads.clear();
  BridgeResponse none = call("save_diagram_png", R"({"name":"x.png","dataBase64":"AAAA"})");
  EXPECT_EQ(none.error, "no downloads dir: none");
}

TEST_F(BridgeTest, ExtraArgumentsAreIgnored) {
  EXPECT_TRUE(call("start_dragging", R"({"x":1})").ok);
}

// Registering a handler does not make it callable. The command is known here, so the message
// differs from the one for an unknown command, and ran shows that the handler was not entered.
TEST_F(BridgeTest, CommandOutsideTheSetIsRefused) {
  bool ran = false;
  bridge_.registerCommand({"set_size", {}, [&](const nlohmann::json&) {
                             ran = true;
                             return BridgeResponse::success(nullptr);
                           }});
  BridgeResponse r = call("set_size", "{}");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "command set_size is not allowed by the permission set");
  EXPECT_FALSE(ran);
}

TEST_F(BridgeTest, ObserverSeesCallsAndRefusals) {
  std::vector<std::pair<std::string, bool>> seen;
  // The observer holds a reference to the local seen, while bridge_ belongs to the fixture and
  // lives longer, so no call may be dispatched after this test body ends.
  bridge_.setObserver([&](const BridgeRequest& req, const BridgeResponse& res) {
    seen.emplace_back(req.command, res.ok);
  });
  call("start_dragging", "{}");
  // A refused call is reported like a successful one, with ok false, so the observer sees both in
  // order.
  call("start_dragging", "{}", "https://evil.example");
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"start_dragging", true},
                                                             {"start_dragging", false}}));
}

}  // namespace
}  // namespace kestrow
