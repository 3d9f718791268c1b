// End to end in the real window: the models screen lists its provider groups, and the agent
// registry opens an agent's detail with its knowledge map read from the agent's vault.
// The harness first: gtest and nlohmann before the X11 headers.
#include "service_host.h"

#include <nlohmann/json.hpp>

namespace kestrow::test {
namespace {

using nlohmann::json;

class AgentsHostTest : public ServiceHostTest {
 protected:
  /// Goes to a route of the interface the way a link there does (the history, no reload).
  void goTo(const std::string& path) {
    js("history.pushState(null, '', " + json(path).dump() +
       "); dispatchEvent(new PopStateEvent('popstate')); return 0;");
  }

  /// A page expression: the trimmed text of the first element matching `selector`.
  static std::string textOf(const std::string& selector) {
    return "document.querySelector(" + json(selector).dump() + ")?.textContent.trim()";
  }
};

TEST_F(AgentsHostTest, TheModelsScreenGroupsProvidersAndTheRegistryOpensAnAgent) {
  ASSERT_TRUE(signIn("oren.vale@example.com"));

  goTo("/models");
  ASSERT_TRUE(waitFor("the Anthropic provider group",
                      "document.querySelector(\"section.provider-card[aria-label='Anthropic'] "
                      ".provider-card__name\")?.textContent === 'Anthropic'"));
  EXPECT_EQ(js("return document.querySelectorAll('section.provider-card').length > 1"), "true");

  goTo("/agents");
  ASSERT_TRUE(waitFor("the whole roster", textOf("h2.agents-count") + " === '30 agents'"));
  ASSERT_TRUE(
      clickElement("[...document.querySelectorAll('ul.roster button')].find(b => "
                   "b.querySelector('.roster__name')?.textContent === 'Go Code Reviewer')",
                   "the Go Code Reviewer row"));
  ASSERT_TRUE(waitFor("the agent's detail",
                      "document.querySelector('article.agent-detail')?.getAttribute('aria-label') "
                      "=== 'Go Code Reviewer'"));
  EXPECT_EQ(js("return " + textOf("article.agent-detail h2")), json("Go Code Reviewer v0.9.1").dump());
  // The knowledge map reads the agent's vault: one bar per domain, the deepest first.
  ASSERT_TRUE(waitFor("the knowledge map",
                      "document.querySelectorAll('ul.agent-domains > li').length === 3"));
  EXPECT_EQ(js("return [...document.querySelectorAll('.agent-domains__label')].map(e => "
               "e.textContent)"),
            R"(["Go idioms","GRPC","Testing"])");
  EXPECT_EQ(host_->refusedNavigations(), 0);
}

}  // namespace
}  // namespace kestrow::test
