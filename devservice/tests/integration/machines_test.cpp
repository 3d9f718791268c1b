// Machines over real sockets: pairing with a one-time code, the simulated host
// agent (test controls and the `pair` command on a data file), presence,
// revocation, and the checks every write takes (Origin, token, membership, role).
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

#include "harness.h"

namespace halcyr::testing {
namespace {

using nlohmann::json;

// Follows machines from a one-time pairing code through online and offline to revoked, and checks
// who may do what on the way. A test opens a pairing as a signed-in user, plays the host agent by
// redeeming the code, and reads the machine list again to see the effect. The last test uses a
// data file instead of memory, because there a second process redeems the code. Requests name
// `ws_demo` without creating or joining it, so the tests depend on the service making new users
// members of it.
constexpr const char* kWorkspace = "ws_demo";

class Machines : public ::testing::Test {
 protected:
  Devservice service{{"--memory", "--test-controls"}};
  unsigned short port = service.port();
  SignedIn user = sign_in(port, "machines@example.com");

  // `more` is taken by value so that extra headers such as Origin can be passed in and the
  // workspace header added to them.
  Headers as(const SignedIn& who, Headers more = {}) {
    more.emplace_back("X-Halcyr-Workspace", kWorkspace);
    return bearer(who.token, std::move(more));
  }
  Answer pair(const std::string& name, const SignedIn& who, Headers more = {}) {
    return send_json(port, "POST", "/v1/host-agents/pair", {{"display_name", name}}, as(who, std::move(more)));
  }
  json list(const SignedIn& who) {
    const auto a = send(port, "GET", "/v1/host-agents", as(who));
    EXPECT_EQ(a.status, 200u) << a.body;
    return a.json()["items"];
  }
  // Looks the machine up in a fresh listing, so the result shows the state at this moment. An
  // unknown id gives JSON null, and a field read from that compares unequal to the expected text,
  // so the test fails instead of crashing.
  json machine(const std::string& id) {
    for (const auto& m : list(user)) {
      if (m["host_agent_id"] == id) return m;
    }
    return nullptr;
  }
  // Sends no token or workspace: the code alone identifies the pairing. `more` carries options
  // such as `declare_roots`.
  Answer redeem(const std::string& code, json more = json::object()) {
    more["pairing_code"] = code;
    return send_json(port, "POST", "/_dev/host-agents/redeem", more);
  }
};

TEST_F(Machines, APairedMachineGoesFromPendingToOnlineToOfflineToRevoked) {
  const auto opened = pair("  Ada's MacBook Pro ", user);
  ASSERT_EQ(opened.status, 201u) << opened.body;
  const json pairing = opened.json();
  const std::string id = pairing["host_agent_id"];
  const std::string code = pairing["pairing_code"];
  EXPECT_EQ(pairing["install_hint"], "");  // an in-memory service cannot be paired from outside

  json m = machine(id);
  EXPECT_EQ(m["display_name"], "Ada's MacBook Pro");
  EXPECT_EQ(m["state"], "pending");
  EXPECT_EQ(m["pairing_expires_at"], pairing["expires_at"]);
  // Capabilities come from the host agent, so there are none until the code is redeemed.
  EXPECT_FALSE(m.contains("capabilities"));
  // Searches the raw body, so the code is caught under whatever field name it might appear; it is
  // handed out in the pairing answer and must not show up in the list.
  EXPECT_EQ(send(port, "GET", "/v1/host-agents", as(user)).body.find(code), std::string::npos);

  const auto redeemed = redeem(code);
  ASSERT_EQ(redeemed.status, 200u) << redeemed.body;
  m = machine(id);
  EXPECT_EQ(m["state"], "active");
  EXPECT_EQ(m["presence"], "online");
  // The simulated host name is made from the trimmed display name: lower case, apostrophe dropped,
  // spaces turned into hyphens.
  EXPECT_EQ(m["capabilities"]["host_facts"]["hostname"], "adas-macbook-pro.local");
  EXPECT_EQ(m["capabilities"]["roots"].size(), 2u);
  EXPECT_TRUE(m.contains("platform") && m.contains("agent_version") && m.contains("last_seen_at"));
  EXPECT_TRUE(is_problem(redeem(code), 404));  // spent

  ASSERT_EQ(send_json(port, "POST", "/_dev/host-agents/" + id + "/presence", {{"presence", "offline"}}).status, 200u);
  EXPECT_EQ(machine(id)["presence"], "offline");

  EXPECT_EQ(send(port, "DELETE", "/v1/host-agents/" + id + "?reason=sold%20it", as(user)).status, 204u);
  m = machine(id);
  EXPECT_EQ(m["state"], "revoked");
  // The reason travels in the query string, so `%20` must have been decoded before it was stored.
  EXPECT_EQ(m["revoked_reason"], "sold it");
  EXPECT_TRUE(m.contains("revoked_at"));
  EXPECT_TRUE(m.contains("capabilities"));  // the record stays as it was last declared
  // Revocation is final: the machine is still listed but can no longer be brought online.
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/_dev/host-agents/" + id + "/presence", {{"presence", "online"}}), 404));
}

TEST_F(Machines, CodesExpireOnTheServiceClockAndDieWithARevokedMachine) {
  // The three codes are opened before the clock moves, so each gets its lifetime from about the
  // same moment.
  const json late = pair("Late", user).json();
  const json spare = pair("Spare", user).json();
  const json no_roots = pair("Bare", user).json();
  // 10 * 60 * 1000 is 600,000 ms, so a code must have run out once ten minutes have passed.
  ASSERT_EQ(send_json(port, "POST", "/_dev/clock", {{"advance_ms", 10 * 60 * 1000}}).status, 200u);
  // An expired code answers 410, whereas a spent or revoked one answers 404.
  EXPECT_TRUE(is_problem(redeem(late["pairing_code"]), 410));
  EXPECT_EQ(machine(late["host_agent_id"])["state"], "pending");
  // Has to come before the next two redemptions: with the clock still ahead, the codes of `spare`
  // and `no_roots` would count as expired, and neither result would show what it is meant to.
  ASSERT_EQ(send_json(port, "POST", "/_dev/clock", {{"reset", true}}).status, 200u);

  ASSERT_EQ(send(port, "DELETE", "/v1/host-agents/" + spare["host_agent_id"].get<std::string>(), as(user)).status, 204u);
  EXPECT_TRUE(is_problem(redeem(spare["pairing_code"]), 404));

  const auto bare = redeem(no_roots["pairing_code"], {{"declare_roots", false}});
  ASSERT_EQ(bare.status, 200u);
  EXPECT_TRUE(bare.json()["capabilities"]["roots"].empty());
}

TEST_F(Machines, NamesAndReasonsAreChecked) {
  // Blanks alone, one character over the limit, a control character and a number. The 121 here and
  // the 120 accepted below mark both sides of the length limit.
  for (const json& name : {json("   "), json(std::string(121, 'x')), json("tab\there"), json(7)}) {
    EXPECT_TRUE(is_problem(send_json(port, "POST", "/v1/host-agents/pair", {{"display_name", name}}, as(user)), 422))
        << name;
  }
  EXPECT_EQ(pair(std::string(120, 'x'), user).status, 201u);
  const std::string id = pair("Reasoned", user).json()["host_agent_id"];
  // The reason decodes to an escape character followed by `[2J`, a terminal control sequence. It
  // must be refused before the revocation takes effect, hence the check that the machine is still
  // pending.
  EXPECT_TRUE(is_problem(send(port, "DELETE", "/v1/host-agents/" + id + "?reason=%1B%5B2J", as(user)), 422));
  EXPECT_EQ(machine(id)["state"], "pending");
}

TEST_F(Machines, OnlyMembersOfTheWorkspaceSeeOrTouchItsMachines) {
  const std::string id = pair("Mine", user).json()["host_agent_id"];
  // A user of another workspace: the header names a workspace they are not in.
  const SignedIn stranger = sign_in(port, "stranger@example.com");
  const auto theirs = send(port, "GET", "/v1/workspaces", bearer(stranger.token)).json();
  std::string own;
  for (const auto& w : theirs["workspaces"]) {
    // The stranger may be listed in the shared workspace too, so that one is skipped to find one
    // of their own.
    if (w["workspace_id"] != kWorkspace) own = w["workspace_id"];
  }
  // Without a workspace of their own the requests below would prove nothing about separation, so
  // the test stops here.
  ASSERT_FALSE(own.empty());
  const auto in_own = send(port, "GET", "/v1/host-agents", bearer(stranger.token, {{"X-Halcyr-Workspace", own}}));
  EXPECT_TRUE(in_own.json()["items"].empty());
  // 404 and not 403: seen from another workspace the machine does not exist, and the answer does
  // not reveal that the id is in use.
  EXPECT_TRUE(is_problem(send(port, "DELETE", "/v1/host-agents/" + id, bearer(stranger.token, {{"X-Halcyr-Workspace", own}})), 404));
  EXPECT_EQ(machine(id)["state"], "pending");

  // No token, a foreign Origin: refused before anything happens.
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/v1/host-agents/pair", {{"display_name", "x"}}), 401));
  // The token and membership are good here, so the foreign Origin alone causes the refusal.
  EXPECT_TRUE(is_problem(pair("Evil", user, {{"Origin", "https://evil.example"}}), 403));
  EXPECT_TRUE(is_problem(send(port, "DELETE", "/v1/host-agents/" + id, as(user, {{"Origin", "https://evil.example"}})), 403));
  EXPECT_EQ(machine(id)["state"], "pending");
  // One entry, the machine made at the start: neither refused pairing left a record.
  EXPECT_EQ(list(user).size(), 1u);
}

TEST_F(Machines, ViewersCanListButNotPairOrRevoke) {
  const auto made = send_json(port, "POST", "/v1/workspaces", {{"name", "Shop"}}, bearer(user.token)).json();
  const std::string ws = made["workspace_id"];
  // The invite names no address, so the user who signs in below can accept it.
  const auto invite = send_json(port, "POST", "/v1/workspaces/" + ws + "/invites", {{"email", nullptr}, {"role", "viewer"}},
                                bearer(user.token)).json();
  const std::string url = invite["accept_url"];
  // 6 is the length of `/join/`, so a link ending in `/join/tok123` yields `tok123`.
  const std::string token = url.substr(url.find("/join/") + 6);
  const SignedIn viewer = sign_in(port, "viewer@example.com");
  ASSERT_EQ(send(port, "POST", "/v1/invites/" + token + "/accept", bearer(viewer.token)).status, 200u);

  const Headers in_shop = {{"X-Halcyr-Workspace", ws}};
  // The machine is paired by the workspace's creator, so the viewer has something to list and to
  // try to revoke.
  const auto opened = send_json(port, "POST", "/v1/host-agents/pair", {{"display_name", "Shop Mac"}}, bearer(user.token, in_shop));
  ASSERT_EQ(opened.status, 201u);
  const std::string id = opened.json()["host_agent_id"];
  EXPECT_EQ(send(port, "GET", "/v1/host-agents", bearer(viewer.token, in_shop)).json()["items"].size(), 1u);
  EXPECT_TRUE(is_problem(send_json(port, "POST", "/v1/host-agents/pair", {{"display_name", "x"}}, bearer(viewer.token, in_shop)), 403));
  EXPECT_TRUE(is_problem(send(port, "DELETE", "/v1/host-agents/" + id, bearer(viewer.token, in_shop)), 403));
}

// Runs `halcyr-devservice pair ...`; the exit status and what it wrote.
std::pair<int, std::string> run_pair(const std::string& args) {
  // The command goes through a shell, so quotes inside `args` are interpreted there. `2>&1` is
  // needed because popen captures standard output alone, and error messages are checked too.
  const std::string command = std::string(HALCYR_DEVSERVICE_BINARY) + " pair " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
  // `pclose` waits for the command and returns a wait status, not the exit code. If the pipe never
  // opened, the -1 set here does not count as a normal exit, so the next line returns -1 as well.
  const int status = pipe ? pclose(pipe) : -1;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(PairCommand, RedeemsACodeInTheDataFileOfARunningService) {
  const auto dir = scratch_dir("pair-command");
  // The space and the apostrophe are deliberate: the install hint works in a shell only if the
  // service quotes the path properly.
  const std::string file = (dir / "with space's.sqlite3").string();
  Devservice service{{"--data", file}};
  const auto user = sign_in(service.port(), "pair@example.com");
  const Headers as = bearer(user.token, {{"X-Halcyr-Workspace", kWorkspace}});
  const json pairing =
      send_json(service.port(), "POST", "/v1/host-agents/pair", {{"display_name", "Desk Mac"}}, as).json();
  const std::string hint = pairing["install_hint"];
  // An ASSERT, because the code below cuts this prefix off by its length and runs the rest.
  ASSERT_EQ(hint.rfind("halcyr-devservice pair ", 0), 0u) << hint;

  // The hint, run as given (with this build's binary), pairs the machine.
  const auto [status, out] = run_pair(hint.substr(std::string("halcyr-devservice pair ").size()));
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("desk-mac.local"), std::string::npos) << out;
  const json items = send(service.port(), "GET", "/v1/host-agents", as).json()["items"];
  ASSERT_EQ(items.size(), 1u);
  // The running service must notice what another process wrote to its data file, without a
  // restart.
  EXPECT_EQ(items[0]["presence"], "online");

  // A code works once.
  const auto [again, why] = run_pair(hint.substr(std::string("halcyr-devservice pair ").size()));
  // Exactly 1 separates an orderly refusal from a command that crashed or never started, which
  // gives another value.
  EXPECT_EQ(again, 1);
  EXPECT_NE(why.find("no machine is waiting"), std::string::npos) << why;
}

}  // namespace
}  // namespace halcyr::testing
