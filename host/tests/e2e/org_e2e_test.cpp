// End to end in the real window: two accounts share a new workspace (created, switched to, an
// invite sent by e-mail and accepted from its link), a project is organised on /projects and
// survives its channel's rename and a reload, and context handed to a teammate from a chat is
// picked up by them into a new chat while another packet is rejected.
// The harness first: gtest and nlohmann before the X11 headers.
#include "service_host.h"

#include <nlohmann/json.hpp>

namespace kestrow::test {
namespace {

using nlohmann::json;

std::string quoted(const std::string& text) { return json(text).dump(); }

/// An account signed in through the sign-in API alone, as a second person at another desk.
struct Account {
  std::string email;
  std::string token;
  std::string sub;
};

class OrgHostTest : public ServiceHostTest {
 protected:
  /// Goes to a route of the interface the way a link there does (the history, no reload).
  void goTo(const std::string& path) {
    js("history.pushState(null, '', " + quoted(path) +
       "); dispatchEvent(new PopStateEvent('popstate')); return 0;");
  }

  /// Loads `path` afresh (a full page load); done once the new document meets `ready` (by
  /// default: it shows the top bar).
  ::testing::AssertionResult load(
      const std::string& path,
      const std::string& ready = "document.querySelector('[data-topbar]')") {
    js("window.__leaving = true; setTimeout(() => location.assign(" + quoted(path) +
       "), 0); return 0;");
    return waitFor("the page " + path + " loaded afresh", "!window.__leaving && " + ready);
  }

  /// Signs `email` in through the service's sign-in API: a code requested, read from the outbox
  /// and verified. A new address becomes an account then, as it would at the welcome screen.
  Account accountFor(const std::string& email) {
    HttpAnswer sent = control("POST", "/auth/request-code", json{{"email", email}}.dump());
    EXPECT_EQ(sent.status, 202) << sent.body;
    HttpAnswer outbox = control("GET", "/_dev/outbox?to=" + email);
    json mails = json::parse(outbox.body, nullptr, false)["mails"];
    if (!mails.is_array() || mails.empty()) {
      ADD_FAILURE() << "no code was mailed to " << email << ": " << outbox.body;
      return {email, "", ""};
    }
    HttpAnswer verified =
        control("POST", "/auth/verify-code",
                json{{"email", email}, {"code", mails.back().value("code", "")}}.dump());
    json answer = json::parse(verified.body, nullptr, false);
    if (verified.status != 200 || !answer.is_object()) {
      ADD_FAILURE() << "verify-code: " << verified.status << " " << verified.body;
      return {email, "", ""};
    }
    return {email, answer.value("access_token", ""), answer.value("sub", "")};
  }

  /// The window's own account, as the page keeps it.
  Account signedIn() {
    json auth = json::parse(
        json::parse(js("return localStorage.getItem('halcyr_auth')")).get<std::string>());
    json user = json::parse(
        json::parse(js("return localStorage.getItem('halcyr_user')")).get<std::string>());
    return {user.value("email", ""), auth.value("accessToken", ""), user.value("sub", "")};
  }

  /// Hands the window to `account` (as if they had signed in on it), in `workspace`, and loads
  /// `path` afresh until it meets `ready`.
  ::testing::AssertionResult actAs(
      const Account& account, const std::string& workspace, const std::string& path = "/",
      const std::string& ready = "document.querySelector('[data-topbar]')") {
    json auth = {{"accessToken", account.token}, {"activeWorkspaceId", workspace}};
    json user = {{"sub", account.sub},
                 {"email", account.email},
                 {"name", account.email.substr(0, account.email.find('@'))},
                 {"role", ""},
                 {"focus", json::array()},
                 {"onboarded", true}};
    js("localStorage.setItem('halcyr_auth', " + quoted(auth.dump()) +
       "); localStorage.setItem('halcyr_user', " + quoted(user.dump()) + "); return 0;");
    return load(path, ready);
  }

  /// The active workspace of the window's session.
  std::string activeWorkspace() {
    return json::parse(js("return JSON.parse(localStorage.getItem('halcyr_auth'))"
                          ".activeWorkspaceId ?? ''"))
        .get<std::string>();
  }

  /// One call to the service from the page, with `account`'s token (the window's own when its
  /// token is empty) and `workspace` (the active one when empty). The answer's body is JSON.
  json api(const std::string& method, const std::string& path, const Account& account = {},
           const std::string& workspace = "", const json& body = nullptr) {
    const std::string answer =
        js("const auth = JSON.parse(localStorage.getItem('halcyr_auth'));"
           "const token = " +
           quoted(account.token) +
           " || auth.accessToken;"
           "const workspace = " +
           quoted(workspace) +
           " || auth.activeWorkspaceId;"
           "const init = {method: " +
           quoted(method) +
           ", headers: {"
           "Authorization: 'Bearer ' + token, 'X-Halcyr-Workspace': workspace}};"
           "const body = " +
           body.dump() +
           ";"
           "if (body !== null) { init.headers['Content-Type'] = 'application/json';"
           "init.body = JSON.stringify(body); }"
           "const res = await fetch(" +
           quoted(path) +
           ", init);"
           "return {status: res.status, body: await res.json().catch(() => null)};");
    json parsed = json::parse(answer, nullptr, false);
    if (!parsed.is_object()) ADD_FAILURE() << method << " " << path << ": " << answer;
    return parsed;
  }

  /// A page expression for the open dialog named `title` (by its label or its heading).
  static std::string dialog(const std::string& title) {
    return "[...document.querySelectorAll('[role=dialog]')].find(d => (d.getAttribute("
           "'aria-label') ?? document.getElementById(d.getAttribute('aria-labelledby'))"
           "?.textContent.trim()) === " +
           quoted(title) + ")";
  }

  /// A page expression for the enabled button in `scope` whose text or label is `label`.
  static std::string button(const std::string& scope, const std::string& label) {
    return "[...(" + scope +
           ")?.querySelectorAll('button:not([disabled])') ?? []].find(b => "
           "b.textContent.trim() === " +
           quoted(label) + " || b.getAttribute('aria-label') === " + quoted(label) + ")";
  }

  /// A page expression for the field of `scope` whose label's own text is `label`.
  static std::string field(const std::string& scope, const std::string& label) {
    return "[...(" + scope +
           ")?.querySelectorAll('label') ?? []].find(l => "
           "l.querySelector('span')?.textContent.trim() === " +
           quoted(label) + ")?.querySelector('input, textarea')";
  }

  /// Sets a controlled field the way typing does: through the element's native value setter,
  /// then announced with an input event.
  ::testing::AssertionResult fill(const std::string& element, const std::string& text,
                                  const std::string& what) {
    if (auto shown = waitFor(what, element); !shown) return shown;
    js("const el = " + element +
       "; const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : "
       "HTMLInputElement.prototype; Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, " +
       quoted(text) + "); el.dispatchEvent(new Event('input', {bubbles: true})); return 0;");
    return ::testing::AssertionSuccess();
  }

  static std::string toast(const std::string& text) {
    return "[...document.querySelectorAll('.toast')].some(t => t.textContent.trim() === " +
           quoted(text) + ")";
  }

  /// Opens the workspace drawer and waits until it lists the workspaces (its tools move down
  /// when the list arrives, so nothing in it is pointed at before).
  ::testing::AssertionResult openDrawer() {
    if (auto ok = clickOn("button[aria-label=Workspaces]"); !ok) return ok;
    return waitFor("the listed workspaces",
                   "(" + dialog("Workspaces") + ")?.querySelector('.ws-drawer__list button')");
  }

  /// Chooses the workspace titled `title` ("name · role") in the drawer; ends with it active.
  ::testing::AssertionResult chooseWorkspace(const std::string& title) {
    if (auto ok = openDrawer(); !ok) return ok;
    if (auto ok = clickElement(button(dialog("Workspaces"), title), title); !ok) return ok;
    return waitFor("the drawer to close after choosing " + title, "!" + dialog("Workspaces"));
  }
};

TEST_F(OrgHostTest, ANewWorkspaceIsSwitchedToAndATeammateInvitedByEmailJoinsFromTheLink) {
  ASSERT_TRUE(signIn("oskar.lind@example.com"));
  const Account owner = signedIn();
  // A fresh sign-in asks for "new" until the first answer names the user's workspace.
  ASSERT_TRUE(waitFor("the first workspace named by the service",
                      "JSON.parse(localStorage.getItem('halcyr_auth')).activeWorkspaceId"
                      "?.startsWith('ws_')"));
  const std::string personal = activeWorkspace();

  // Created from the drawer, the new workspace is the active one at once.
  ASSERT_TRUE(openDrawer());
  ASSERT_TRUE(clickElement(button(dialog("Workspaces"), "New workspace"), "New workspace"));
  ASSERT_TRUE(fill(field(dialog("Create workspace"), "Name"), "Harbor Team", "the name field"));
  ASSERT_TRUE(clickButton("Create workspace"));
  ASSERT_TRUE(waitFor("the created toast", toast("Created Harbor Team \u2014 you're in it now")));
  ASSERT_TRUE(waitFor("the dialog to close", "!" + dialog("Create workspace")));
  const std::string harbor = activeWorkspace();
  ASSERT_NE(harbor, personal);
  ASSERT_EQ(harbor.rfind("ws_", 0), 0u) << harbor;

  // Switched away and back through the drawer, which marks the active one.
  ASSERT_TRUE(chooseWorkspace("Personal workspace \u00b7 owner"));
  ASSERT_TRUE(waitFor(
      "the personal workspace active",
      "JSON.parse(localStorage.getItem('halcyr_auth')).activeWorkspaceId === " + quoted(personal)));
  ASSERT_TRUE(chooseWorkspace("Harbor Team \u00b7 owner"));
  ASSERT_TRUE(waitFor(
      "the new workspace active",
      "JSON.parse(localStorage.getItem('halcyr_auth')).activeWorkspaceId === " + quoted(harbor)));
  ASSERT_TRUE(openDrawer());
  ASSERT_TRUE(waitFor("the new workspace marked current",
                      button(dialog("Workspaces"), "Harbor Team \u00b7 owner") +
                          "?.getAttribute('aria-current') === 'true'"));

  // The teammate has no account yet: the address gets an invite and its link.
  ASSERT_TRUE(clickElement(button(dialog("Workspaces"), "Workspace settings"), "the settings"));
  ASSERT_TRUE(waitFor("the settings",
                      "document.querySelector('h1')?.textContent.trim() === 'Workspace settings'"));
  const std::string mateEmail = "tove.berg@example.com";
  ASSERT_TRUE(fill("document.querySelector('input[aria-label=\"Invite email\"]')", mateEmail,
                   "the invite field"));
  ASSERT_TRUE(clickButton("Add / invite"));
  ASSERT_TRUE(waitFor("the invite toast",
                      toast(mateEmail + " isn't registered yet \u2014 share this invite link")));
  const std::string link =
      json::parse(js("return document.querySelector('input[aria-label=\"Invite link\"]').value"))
          .get<std::string>();
  const auto at = link.find("/join/");
  ASSERT_NE(at, std::string::npos) << link;
  ASSERT_EQ(link.substr(0, at + 1), kServiceOrigin) << link;
  ASSERT_TRUE(waitFor("the pending invite",
                      "document.querySelector('ul[aria-label=\"Pending invites\"]')?.textContent"
                      ".includes(" +
                          quoted(mateEmail + " \u00b7 member") + ")"));

  // The teammate signs up and opens the link in this window: the card offers the workspace.
  const Account mate = accountFor(mateEmail);
  ASSERT_FALSE(mate.token.empty());
  const std::string joinButton = button("document", "Join Harbor Team");
  ASSERT_TRUE(actAs(mate, "new", link.substr(at), joinButton));
  ASSERT_TRUE(clickElement(joinButton, "Join Harbor Team"));
  ASSERT_TRUE(waitFor("the home route in the joined workspace",
                      "location.pathname === '/' && JSON.parse(localStorage.getItem("
                      "'halcyr_auth')).activeWorkspaceId === " +
                          quoted(harbor)));
  ASSERT_TRUE(openDrawer());
  ASSERT_TRUE(waitFor("the joined workspace as a member's",
                      button(dialog("Workspaces"), "Harbor Team \u00b7 member") +
                          "?.getAttribute('aria-current') === 'true'"));
  pressKey("Escape");

  // The spent link says so.
  ASSERT_TRUE(load(link.substr(at),
                   "document.querySelector('.ws-invite h1')?.textContent === "
                   "'Invite already used'"));

  // Back at the owner's desk, the teammate is a member, on screen and in the service.
  ASSERT_TRUE(actAs(owner, harbor, "/workspace/settings"));
  ASSERT_TRUE(waitFor("the teammate among the members",
                      "document.querySelector('ul[aria-label=Members]')?.textContent.includes(" +
                          quoted(mateEmail) + ")"));
  json members = api("GET", "/v1/workspaces/" + harbor + "/members");
  ASSERT_EQ(members["status"], 200) << members.dump();
  json roles = json::object();
  for (const json& m : members["body"]["members"]) roles[m.value("sub", "")] = m.value("role", "");
  EXPECT_EQ(roles, (json{{owner.sub, "owner"}, {mate.sub, "member"}}));
  EXPECT_EQ(host_->refusedNavigations(), 0);
}

TEST_F(OrgHostTest, AProjectWithAProductCapabilityAndEpicMovesWithItsRenamedChannel) {
  ASSERT_TRUE(signIn("pia.holm@example.com"));
  goTo("/projects");
  ASSERT_TRUE(waitFor("the project rail", "document.querySelector('nav[aria-label=Tracks]')"));

  // A project in a new channel: the slug follows the name, the channel is normalised.
  ASSERT_TRUE(clickButton("New project"));
  const std::string create = dialog("Create project");
  ASSERT_TRUE(fill(field(create, "Name"), "Harbor Portal", "the name field"));
  ASSERT_TRUE(
      waitFor("the slug from the name", field(create, "Slug") + "?.value === 'harbor-portal'"));
  ASSERT_TRUE(fill("(" + create + ").querySelector('input[aria-label=Channel]')", "  #Harbor Desk ",
                   "the channel field"));
  ASSERT_TRUE(clickElement(button(create, "Create project"), "Create project"));
  ASSERT_TRUE(waitFor("the created toast", toast("Created Harbor Portal")));
  const std::string pane = "document.querySelector('article[aria-label=\"Harbor Portal\"]')";
  ASSERT_TRUE(waitFor("the project's pane", pane));

  // A product, a capability in it and an epic under that.
  ASSERT_TRUE(clickElement(button(pane, "New product"), "New product"));
  ASSERT_TRUE(fill(field(dialog("New product"), "Product name"), "Ledger", "the product name"));
  ASSERT_TRUE(clickElement(button(dialog("New product"), "Add product"), "Add product"));
  ASSERT_TRUE(waitFor("the product toast", toast("Created Ledger")));
  const std::string product = "(" + pane + ")?.querySelector('[aria-label=\"Ledger product\"]')";
  ASSERT_TRUE(waitFor("the product's block", product));
  ASSERT_TRUE(clickElement(button(product, "New capability"), "New capability"));
  ASSERT_TRUE(
      fill(field(dialog("New capability"), "Capability name"), "Reconcile", "the capability name"));
  ASSERT_TRUE(clickElement(button(dialog("New capability"), "Add capability"), "Add capability"));
  ASSERT_TRUE(waitFor("the capability toast", toast("Created Reconcile")));
  const std::string capability =
      "(" + product + ")?.querySelector('[aria-label=\"Reconcile capability\"]')";
  ASSERT_TRUE(waitFor("the capability's block", capability));
  ASSERT_TRUE(clickElement(button(capability, "New epic"), "New epic"));
  ASSERT_TRUE(fill(field(dialog("Create epic"), "Title"), "Nightly match", "the epic title"));
  ASSERT_TRUE(clickElement(button(dialog("Create epic"), "Create epic"), "Create epic"));
  ASSERT_TRUE(waitFor("the epic toast", toast("Created nightly-match")));
  ASSERT_TRUE(waitFor("the epic under its capability",
                      "(" + capability + ")?.textContent.includes('Nightly match')"));

  // The channel renamed in the settings, with real keys to commit it: its project moves along.
  goTo("/workspace/settings");
  const std::string channel =
      "document.querySelector('input[aria-label=\"Channel name harbor-desk\"]')";
  ASSERT_TRUE(fill(channel, "ledger desk", "the channel's name field"));
  ASSERT_TRUE(clickElement(channel, "the channel's name field"));
  pressKey("Return");
  ASSERT_TRUE(waitFor("the rename toast", toast("Renamed to #ledger-desk \u2014 1 project moved")));

  // After a reload everything is where it was put.
  ASSERT_TRUE(load("/projects"));
  const std::string group =
      "document.querySelector('nav[aria-label=Tracks] section[aria-label=\"#ledger-desk\"]')";
  ASSERT_TRUE(waitFor("the renamed channel in the rail", group));
  EXPECT_EQ(js("return Boolean(document.querySelector('section[aria-label=\"#harbor-desk\"]'))"),
            "false");
  if (js("return (" + group +
         ").querySelector('.pj-group__toggle').getAttribute('aria-expanded')") != "\"true\"") {
    ASSERT_TRUE(clickElement("(" + group + ").querySelector('.pj-group__toggle')", "the channel"));
  }
  ASSERT_TRUE(clickElement("[...(" + group +
                               ").querySelectorAll('button')].find(b => "
                               "b.textContent.includes('Harbor Portal'))",
                           "the project's row"));
  ASSERT_TRUE(waitFor("the epic in its capability after the reload",
                      "(" + capability + ")?.textContent.includes('Nightly match')"));

  // And so the service keeps it.
  json list = api("GET", "/v1/projects");
  ASSERT_EQ(list["status"], 200) << list.dump();
  json found;
  for (const json& p : list["body"]["projects"])
    if (p.value("key", "") == "harbor-portal") found = p;
  ASSERT_TRUE(found.is_object()) << list.dump();
  EXPECT_EQ(found.value("name", ""), "Harbor Portal");
  EXPECT_EQ(found.value("channel", ""), "ledger-desk");
  ASSERT_EQ(found["products"].size(), 1u) << found.dump();
  EXPECT_EQ(found["products"][0].value("name", ""), "Ledger");
  ASSERT_EQ(found["products"][0]["capabilities"].size(), 1u) << found.dump();
  const json& reconcile = found["products"][0]["capabilities"][0];
  EXPECT_EQ(reconcile.value("name", ""), "Reconcile");
  ASSERT_EQ(found["epics"].size(), 1u) << found.dump();
  EXPECT_EQ(found["epics"][0].value("title", ""), "Nightly match");
  EXPECT_EQ(found["epics"][0].value("capability_id", ""), reconcile.value("capability_id", ""));
}

TEST_F(OrgHostTest, ContextHandedOffFromAChatIsPickedUpByTheTeammateWhoRejectsAnother) {
  // Every account joins the shared demo workspace; the teammate signs in at another desk.
  const Account mate = accountFor("tove.berg@example.com");
  ASSERT_FALSE(mate.token.empty());
  const std::string mateName = "tove.berg";
  ASSERT_TRUE(signIn("sven.dahl@example.com"));
  const Account sender = signedIn();
  ASSERT_TRUE(chooseWorkspace("Halcyr Demo \u00b7 member"));
  ASSERT_TRUE(waitFor("the demo workspace active",
                      "JSON.parse(localStorage.getItem('halcyr_auth')).activeWorkspaceId === "
                      "'ws_demo'"));

  // A chat to hand off from.
  ASSERT_TRUE(ask("how is the drift run", "The drift run is green on every bench."));

  // The hand-off panel: the teammate picked from the workspace's people, the brief said, sent.
  ASSERT_TRUE(clickOn("button[aria-label='Hand off context']"));
  const std::string panel = dialog("Hand off context");
  ASSERT_TRUE(waitFor("the people loaded", "!(" + panel +
                                               ")?.querySelector('.handoff-to__chosen')"
                                               ".textContent.includes('loading')"));
  ASSERT_TRUE(clickElement("(" + panel + ").querySelector('.handoff-to__chosen')", "the chooser"));
  const std::string people = "(" + panel + ").querySelector('ul[aria-label=People]')";
  ASSERT_TRUE(waitFor("the workspace's people",
                      "(" + people + ")?.textContent.includes(" + quoted(mate.email) + ")"));
  // Never oneself.
  EXPECT_EQ(js("return (" + people + ").textContent.includes('sven.dahl@example.com')"), "false");
  ASSERT_TRUE(fill("(" + panel + ").querySelector('input[aria-label=\"search people\"]')", mateName,
                   "the people search"));
  ASSERT_TRUE(waitFor("only the teammate listed",
                      "(" + people + ")?.querySelectorAll('button').length === 1"));
  // The one person left is taken with the keyboard: Tab from the search to them, Return.
  ASSERT_TRUE(clickOn("input[aria-label=\"search people\"]"));
  pressKey("Tab");
  ASSERT_TRUE(waitFor("the teammate focused",
                      "document.activeElement === (" + people + ")?.querySelector('button')"));
  pressKey("Return");
  ASSERT_TRUE(waitFor("the teammate chosen", "(" + panel +
                                                 ").querySelector('.handoff-to__name')"
                                                 "?.textContent === " +
                                                 quoted(mateName)));
  ASSERT_TRUE(fill("(" + panel + ").querySelector('textarea[aria-label=\"What to send\"]')",
                   "Check the drift run. Can you verify the bench?", "the brief"));
  ASSERT_TRUE(clickElement(button(panel, "Dispatch"), "Dispatch"));
  ASSERT_TRUE(waitFor("the delivery", "(" + panel + ")?.textContent.includes(" +
                                          quoted("Sent to " + mateName) + ")"));
  // Delivered: no second dispatch while the panel shows it; then it closes by itself.
  EXPECT_EQ(js("return [...(" + panel +
               ")?.querySelectorAll('button') ?? []].find(b => "
               "b.textContent.trim() === 'Dispatch')?.disabled ?? true"),
            "true");
  ASSERT_TRUE(waitFor("the panel to close", "!" + panel));

  // The service holds one pending packet from the sender for the teammate, with the chat in it.
  json inbound = api("GET", "/v1/handoff/inbound?principal_id=" + mate.sub, mate, "ws_demo");
  ASSERT_EQ(inbound["status"], 200) << inbound.dump();
  json sent;
  for (const json& p : inbound["body"]["items"])
    if (p.value("sender_principal_id", "") == sender.sub) sent = p;
  ASSERT_TRUE(sent.is_object()) << inbound.dump();
  EXPECT_EQ(sent.value("status", ""), "pending");
  EXPECT_NE(sent["seed_body"].dump().find("The drift run is green on every bench."),
            std::string::npos)
      << sent.dump();

  // At the teammate's desk: both parcels wait; the handed one is briefed and picked up.
  ASSERT_TRUE(actAs(mate, "ws_demo"));
  ASSERT_TRUE(clickOn("button[aria-label='Inbound \u00b7 2 parcels']"));
  const std::string inboundPanel = dialog("Inbound hand-offs");
  ASSERT_TRUE(waitFor("the sender's packet", "(" + inboundPanel +
                                                 ")?.querySelector('h2')?.textContent === " +
                                                 quoted("Incoming from " + sender.sub)));
  ASSERT_TRUE(waitFor("the briefing", "[...(" + inboundPanel +
                                          ")?.querySelectorAll('h3') ?? []].some(h => "
                                          "h.textContent.startsWith('Briefed \u00b7 '))"));
  EXPECT_EQ(js("return (" + inboundPanel + ").textContent.includes('Can you verify the bench?')"),
            "true");
  ASSERT_TRUE(clickElement(button(inboundPanel, "Pick up where they left off"), "the pick-up"));
  ASSERT_TRUE(waitFor("the panel to close", "!" + inboundPanel));
  ASSERT_TRUE(waitFor("the pick-up toast", toast("Picked up hand-off")));
  ASSERT_TRUE(waitFor("the new chat opened with the packet",
                      "location.pathname === '/' && document.querySelector('.screen-area')"
                      "?.textContent.includes(" +
                          quoted("Picking up " + sender.sub + "'s handoff: Check the drift run.") +
                          ")"));
  ASSERT_TRUE(waitFor("the new chat listed",
                      "[...document.querySelectorAll('.chat-row__title')].some(t => "
                      "t.textContent.includes('Picking up'))"));

  // The other parcel, the workspace's welcome, is rejected from its parcel view.
  ASSERT_TRUE(clickOn("button[aria-label='Inbound \u00b7 1 parcel']"));
  ASSERT_TRUE(waitFor("the list of packets",
                      "(" + inboundPanel + ")?.querySelector('ul[aria-label=Packets]')"));
  ASSERT_TRUE(clickElement("[...(" + inboundPanel +
                               ").querySelectorAll('ul[aria-label=Packets] button')].find(b => "
                               "b.textContent.includes('Welcome to Halcyr Demo'))",
                           "the welcome packet"));
  ASSERT_TRUE(clickElement(button(inboundPanel, "View parcel"), "View parcel"));
  ASSERT_TRUE(
      waitFor("the parcel", "(" + inboundPanel + ")?.textContent.includes('Workspace overview')"));
  ASSERT_TRUE(clickElement(button(inboundPanel, "Reject"), "Reject"));
  ASSERT_TRUE(waitFor("the panel to close", "!" + inboundPanel));
  ASSERT_TRUE(waitFor("an empty inbox",
                      "document.querySelector(\"button[aria-label='Inbound "
                      "hand-offs']\")"));

  // The service agrees: one consumed, one rejected, and neither can be settled again.
  inbound = api("GET", "/v1/handoff/inbound?principal_id=" + mate.sub);
  ASSERT_EQ(inbound["status"], 200) << inbound.dump();
  json statuses = json::object();
  for (const json& p : inbound["body"]["items"])
    statuses[p.value("title", "")] = p.value("status", "");
  EXPECT_EQ(statuses.value("Welcome to Halcyr Demo", ""), "rejected") << inbound.dump();
  EXPECT_EQ(statuses.value(sent.value("title", ""), ""), "consumed") << inbound.dump();
  json again = api("POST", "/v1/handoff/" + sent.value("packet_id", "") + "/reject", {}, "",
                   json{{"recipient_principal_id", mate.sub}});
  EXPECT_EQ(again["status"], 409) << again.dump();
  EXPECT_EQ(host_->refusedNavigations(), 0);
}

}  // namespace
}  // namespace kestrow::test
