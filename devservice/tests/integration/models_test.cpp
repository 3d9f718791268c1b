// Models and provider accounts over real sockets: key checks and secret
// handling, accounts, the vendor sign-in, discovery, the registry, routing
// pauses and the usage series over the service clock.
#include <gtest/gtest.h>

#include "harness.h"

namespace halcyr::testing {
namespace {

using nlohmann::json;

const std::string kOpenAiKey = "sk-proj-0123456789abcdefWXYZ";

class Models : public ::testing::Test {
 protected:
  Devservice service{{"--memory", "--test-controls"}};
  unsigned short port = service.port();
  SignedIn user = sign_in(port, "models@example.com");

  Answer call(const std::string& method, const std::string& path, const json& body = nullptr) {
    if (body.is_null()) return send(port, method, path, bearer(user.token));
    return send_json(port, method, path, body, bearer(user.token));
  }
  json models() {
    const Answer a = call("GET", "/v1/models");
    EXPECT_EQ(a.status, 200u) << a.body;
    return a.json();
  }
  json model(const std::string& id) {
    const json all = models();
    for (const auto& m : all["models"]) {
      if (m["model_id"] == id) return m;
    }
    return nullptr;
  }
};

TEST_F(Models, MalformedKeysAreRefusedBeforeAnythingIsStored) {
  const struct {
    std::string provider, key, why;
  } cases[] = {
      {"openai", "", "empty"},
      {"openai", "pk-0123456789abcdefghijkl", "wrong prefix"},
      {"anthropic", "sk-0123456789abcdefghijkl", "another vendor's prefix"},
      {"openai", "sk-0123456789abcdef", "19 characters"},
      {"google", "AIza0123456789abc def0123", "inner space"},
  };
  for (const auto& c : cases) {
    const Answer a = call("POST", "/v1/providers/" + c.provider + "/key", {{"key", c.key}});
    EXPECT_TRUE(is_problem(a, 422)) << c.why << ": " << a.body;
    EXPECT_EQ(a.body.find(c.key.empty() ? "\x01" : c.key), std::string::npos) << c.why;
  }
  EXPECT_EQ(model("gpt-5")["connection"], "not connected");
}

TEST_F(Models, AWorkspaceKeyIsStoredMaskedAndNeverEchoed) {
  const Answer saved = call("POST", "/v1/providers/openai/key", {{"key", "  " + kOpenAiKey + " "}});
  ASSERT_EQ(saved.status, 200u) << saved.body;
  EXPECT_EQ(saved.json()["validation"]["ok"], true);
  EXPECT_EQ(saved.json()["validation"]["resolved_model"], "gpt-5");

  const Answer listed = call("GET", "/v1/models");
  EXPECT_EQ(listed.body.find(kOpenAiKey), std::string::npos);
  EXPECT_EQ(listed.body.find("0123456789"), std::string::npos);
  const json gpt = model("gpt-5");
  EXPECT_EQ(gpt["connection"], "connected");
  EXPECT_EQ(gpt["key_at"], "keychain");
  EXPECT_EQ(gpt["masked_key"], "sk-\u2026WXYZ");

  EXPECT_TRUE(is_problem(call("POST", "/v1/providers/openai/key", {{"key", kOpenAiKey}}), 409));
  EXPECT_TRUE(is_problem(call("POST", "/v1/providers/openai/accounts", {{"key", kOpenAiKey}}), 409));

  EXPECT_EQ(call("DELETE", "/v1/providers/openai/key").status, 204u);
  EXPECT_EQ(model("gpt-5")["connection"], "not connected");
  EXPECT_TRUE(is_problem(call("DELETE", "/v1/providers/openai/key"), 404));
}

TEST_F(Models, AKeyTheVendorRefusedIsNotStored) {
  for (const std::string path : {"/v1/providers/openai/key", "/v1/providers/openai/accounts"}) {
    const Answer a = call("POST", path, {{"key", "sk-revoked-0123456789abcdef"}});
    ASSERT_EQ(a.status, 200u) << path << a.body;
    EXPECT_EQ(a.json()["validation"]["ok"], false);
    EXPECT_EQ(a.json()["validation"]["detail"], "OpenAI refused the key: it has been revoked");
    EXPECT_FALSE(a.json().contains("account_id"));
  }
  EXPECT_EQ(model("gpt-5")["connection"], "not connected");
  EXPECT_EQ(call("GET", "/v1/providers/accounts").json()["providers"], json::array());
}

TEST_F(Models, KeyAccountsAreListedPausedReorderedAndRemoved) {
  const Answer made = call("POST", "/v1/providers/deepseek/accounts", {{"key", "sk-deep0123456789abcdefgh"}, {"label", "  night batch "}});
  ASSERT_EQ(made.status, 201u) << made.body;
  const json account = made.json();
  EXPECT_EQ(account["label"], "night batch");
  EXPECT_EQ(account["lane"], "key");
  EXPECT_EQ(account["masked"], "sk-\u2026efgh");
  EXPECT_EQ(account["owned"], true);
  EXPECT_EQ(account["validation"]["ok"], true);
  const std::string path = "/v1/providers/deepseek/accounts/" + account["account_id"].get<std::string>();

  const json listed = call("GET", "/v1/providers/accounts").json()["providers"];
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["provider_id"], "deepseek");
  EXPECT_EQ(listed[0]["accounts"][0]["account_id"], account["account_id"]);

  const Answer paused = call("PATCH", path, {{"enabled", false}, {"priority", 3}});
  ASSERT_EQ(paused.status, 200u) << paused.body;
  EXPECT_EQ(paused.json()["enabled"], false);
  EXPECT_EQ(paused.json()["priority"], 3);
  EXPECT_TRUE(is_problem(call("PATCH", path, json::object()), 422));
  EXPECT_TRUE(is_problem(call("PATCH", path, {{"priority", 100}}), 422));
  EXPECT_TRUE(is_problem(call("PATCH", "/v1/providers/openai/accounts/" + account["account_id"].get<std::string>(), {{"enabled", true}}), 404));

  EXPECT_EQ(call("DELETE", path).status, 204u);
  EXPECT_TRUE(is_problem(call("DELETE", path), 404));
}

TEST_F(Models, SignInAnswersAnHttpsAddressAndItsCodeCompletesOnce) {
  const Answer started = call("POST", "/v1/providers/google/oauth/start");
  ASSERT_EQ(started.status, 200u) << started.body;
  const std::string url = started.json()["authorize_url"];
  const std::string state = started.json()["state"];
  EXPECT_TRUE(url.starts_with("https://")) << url;
  EXPECT_NE(url.find("state=" + state), std::string::npos);

  const std::string complete = "/v1/providers/google/oauth/complete";
  EXPECT_TRUE(is_problem(call("POST", complete, {{"code", "abc#not-the-state"}, {"state", state}}), 422));
  EXPECT_TRUE(is_problem(call("POST", complete, {{"code", "  "}, {"state", state}}), 422));
  EXPECT_TRUE(is_problem(call("POST", complete, {{"code", "abc"}, {"state", "forged"}}), 400));
  EXPECT_TRUE(is_problem(call("POST", "/v1/providers/openai/oauth/complete", {{"code", "abc"}, {"state", state}}), 400));

  const Answer done = call("POST", complete, {{"code", " grant-123#" + state + " "}, {"state", state}});
  ASSERT_EQ(done.status, 201u) << done.body;
  EXPECT_EQ(done.json()["account"]["lane"], "subscription");
  EXPECT_EQ(done.json()["account"]["plan"], "pro");
  EXPECT_EQ(done.json()["account"]["masked"], "");
  EXPECT_EQ(model("gemini-pro")["connection"], "connected");

  EXPECT_TRUE(is_problem(call("POST", complete, {{"code", "grant-123"}, {"state", state}}), 400));
}

TEST_F(Models, ASignInRunsOutAfterTenMinutesOfServiceTime) {
  const std::string state = call("POST", "/v1/providers/openai/oauth/start").json()["state"];
  ASSERT_EQ(send_json(port, "POST", "/_dev/clock", {{"advance_ms", 10 * 60 * 1000}}).status, 200u);
  EXPECT_TRUE(is_problem(call("POST", "/v1/providers/openai/oauth/complete", {{"code", "c"}, {"state", state}}), 400));
}

TEST_F(Models, DiscoveryNeedsACredentialAndCanFail) {
  json d = call("GET", "/v1/providers/openai/models").json();
  EXPECT_EQ(d["ok"], false);
  EXPECT_EQ(d["detail"], "no OpenAI credential is connected to ask with");

  d = call("GET", "/v1/providers/anthropic/models").json();  // the key from the environment
  EXPECT_EQ(d["ok"], true);
  EXPECT_EQ(d["models"][0]["id"], "claude-opus-4");

  ASSERT_EQ(send_json(port, "POST", "/_dev/models", {{"failing_discovery", {"anthropic"}}}).status, 200u);
  d = call("GET", "/v1/providers/anthropic/models").json();
  EXPECT_EQ(d["ok"], false);
  EXPECT_EQ(d["detail"], "Anthropic did not answer the catalogue request");
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/_dev/models", {{"failing_discovery", {"acme"}}}), 422));
}

TEST_F(Models, TheRegistryTakesAVendorModel) {
  const json body = {{"provider", "anthropic"}, {"status", "active"}, {"version", "1"}};
  ASSERT_EQ(call("PUT", "/v1/registry/models/claude-3-7-sonnet", body).status, 200u);
  ASSERT_EQ(call("PUT", "/v1/registry/models/claude-3-7-sonnet", body).status, 200u);
  int seen = 0;
  const json all = models();
  for (const auto& m : all["models"]) seen += m["model_id"] == "claude-3-7-sonnet";
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(model("claude-3-7-sonnet")["provider_id"], "anthropic");

  EXPECT_TRUE(is_problem(call("PUT", "/v1/registry/models/bad%20id", body), 422));
  EXPECT_TRUE(is_problem(call("PUT", "/v1/registry/models/x", {{"provider", "acme"}, {"status", "active"}, {"version", "1"}}), 422));
}

TEST_F(Models, RoutingPausesAndResumesAProvider) {
  ASSERT_EQ(call("POST", "/v1/routing/providers/anthropic", {{"enabled", false}}).status, 200u);
  EXPECT_EQ(models()["paused_providers"], json::array({"anthropic"}));
  ASSERT_EQ(call("POST", "/v1/routing/providers/anthropic", {{"enabled", true}}).status, 200u);
  EXPECT_EQ(models()["paused_providers"], json::array());
  EXPECT_TRUE(is_problem(call("POST", "/v1/routing/providers/anthropic", {{"enabled", "no"}}), 422));
}

TEST_F(Models, ProviderIdsAreOneDecodedSegment) {
  for (const std::string path : {"/v1/providers/open%2Fai/models", "/v1/providers/..%2Fmodels/models",
                                 "/v1/providers/OpenAI/models"}) {
    EXPECT_TRUE(is_problem(call("GET", path), 404)) << path;
  }
  EXPECT_EQ(call("GET", "/v1/providers/%6Fpenai/models").status, 200u);
}

TEST_F(Models, UsageFollowsTheServiceClock) {
  ASSERT_EQ(send_json(port, "POST", "/_dev/clock", {{"now", "2027-03-10T15:30:00Z"}}).status, 200u);
  user = sign_in(port, "usage@example.com");  // a token of the moved clock
  const json answer = models();
  const json allocation = answer["allocation"];
  // The service clock runs on from the moment it was set.
  EXPECT_TRUE(allocation["window_start"].get<std::string>().starts_with("2027-03-03T15:3")) << allocation["window_start"];
  EXPECT_EQ(allocation["spend"]["month_start"], "2027-03-01T00:00:00Z");
  std::int64_t sum = 0;
  for (const auto& m : answer["models"]) sum += m["use"]["count"].get<std::int64_t>();
  EXPECT_EQ(allocation["total"], sum);
  bool outside = false;
  for (const auto& h : allocation["hourly"]) {
    EXPECT_GE(h["day"].get<std::string>(), "2027-03-04");
    EXPECT_FALSE(h["day"] == "2027-03-10" && h["hour"].get<int>() > 15) << h;
    outside = outside || h["hour"].get<int>() >= 20;
  }
  EXPECT_TRUE(outside);
}

}  // namespace
}  // namespace halcyr::testing
