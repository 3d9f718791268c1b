// Workspaces, members, photos and invites over real sockets, with the demo's
// four teammates: Ines (owner), Tomas (admin), Priya (member), Sven (viewer).
#include <gtest/gtest.h>

#include "base64.h"
#include "harness.h"

namespace halcyr::testing {
namespace {

const std::string kDemo = "/v1/workspaces/ws_demo";

// The four teammates sign in anew for each test, so a test may change roles or remove members
// without disturbing the others. The fields depend on their order: service first, then port, then
// the accounts that sign in through it.
class Workspaces : public ::testing::Test {
 protected:
  Devservice service{{"--memory", "--seed", "demo"}};
  unsigned short port = service.port();
  SignedIn owner = sign_in(port, "ines.marlow@example.com");
  SignedIn admin = sign_in(port, "tomas.reyes@example.com");
  SignedIn member = sign_in(port, "priya.nair@example.com");
  SignedIn viewer = sign_in(port, "sven.holt@example.com");

  // Sends a request under the given account's token. A null body, the default, means that no body
  // is sent. An empty JSON object is not null, so it does go out as a body, which the missing-name
  // case relies on.
  Answer as(const SignedIn& who, const std::string& method, const std::string& target,
            const nlohmann::json& body = nullptr) {
    if (body.is_null()) return send(port, method, target, bearer(who.token));
    return send_json(port, method, target, body, bearer(who.token));
  }
  // Maps each demo member's email to their role. The account passed in must itself still be a
  // member, because the lookup below needs an answer that has a members key.
  nlohmann::json roles(const SignedIn& who) {
    nlohmann::json out = nlohmann::json::object();
    // The parsed body gets a name so that it outlives the loop. Iterating over part of a temporary
    // would leave a dangling reference before C++23.
    const nlohmann::json body = as(who, "GET", kDemo + "/members").json();
    for (const auto& m : body["members"]) {
      out[m["email"].get<std::string>()] = m["role"];
    }
    return out;
  }
};

TEST_F(Workspaces, CreateRenameAndDeleteBelongToTheCreator) {
  // The surrounding spaces must be trimmed before the name is stored. The caller is a plain member
  // of the demo yet becomes owner here, since roles are held per workspace.
  const auto made = as(member, "POST", "/v1/workspaces", {{"name", "  Client X  "}});
  ASSERT_EQ(made.status, 201u) << made.body;
  EXPECT_EQ(made.json()["name"], "Client X");
  EXPECT_EQ(made.json()["role"], "owner");
  const std::string path = "/v1/workspaces/" + made.json()["workspace_id"].get<std::string>();
  const auto list = as(member, "GET", "/v1/workspaces").json()["workspaces"];
  // A new workspace goes to the end of the list, so the first entry, which requests without a
  // header fall back to, stays the same.
  EXPECT_EQ(list.back()["workspace_id"], made.json()["workspace_id"]);

  // Someone outside it cannot tell it exists; the body never names the caller.
  for (const auto& [method, target] :
       std::vector<std::pair<std::string, std::string>>{{"GET", path + "/members"},
                                                        {"PATCH", path},
                                                        {"DELETE", path},
                                                        {"GET", path + "/logo"}}) {
    // The demo's owner is an outsider here and gets 404 where a member with too low a role would
    // get 403. That difference is what hides the workspace.
    EXPECT_TRUE(is_problem(as(owner, method, target, {{"name", "mine"}}), 404)) << method << target;
  }

  const auto renamed = as(member, "PATCH", path, {{"name", "Client Y"}});
  ASSERT_EQ(renamed.status, 200u);
  EXPECT_EQ(renamed.json()["name"], "Client Y");
  // These are a name that is empty once trimmed, a number in place of a string, a name with a
  // terminal escape sequence inside, and a body with no name at all.
  for (const nlohmann::json& bad :
       {nlohmann::json{{"name", "   "}}, nlohmann::json{{"name", 5}},
        nlohmann::json{{"name", "a\x1b[2Jb"}}, nlohmann::json::object()}) {
    EXPECT_TRUE(is_problem(as(member, "PATCH", path, bad), 422)) << bad.dump();
  }
  EXPECT_EQ(as(member, "DELETE", path).status, 204u);
  // After the deletion even the creator gets the answer that an outsider got before.
  EXPECT_TRUE(is_problem(as(member, "GET", path + "/members"), 404));
}

TEST_F(Workspaces, OnlyAdminsRenameDeleteInviteAndSeeInvites) {
  // Both accounts belong to the demo and know that it exists, so a role that is too low gives 403
  // and not the 404 shown to outsiders.
  for (const SignedIn* who : {&member, &viewer}) {
    EXPECT_TRUE(is_problem(as(*who, "PATCH", kDemo, {{"name", "Taken"}}), 403));
    EXPECT_TRUE(is_problem(as(*who, "DELETE", kDemo), 403));
    EXPECT_TRUE(is_problem(as(*who, "GET", kDemo + "/invites"), 403));
    EXPECT_TRUE(is_problem(as(*who, "POST", kDemo + "/invites", {{"role", "member"}}), 403));
    EXPECT_TRUE(is_problem(
        as(*who, "POST", kDemo + "/members", {{"email", "new@example.com"}, {"role", "member"}}),
        403));
    EXPECT_EQ(as(*who, "GET", kDemo + "/members").status, 200u);  // everyone sees the members
  }
  // The name sent is the one the demo already has, so this proves the admin's permission without
  // altering the data.
  EXPECT_EQ(as(admin, "PATCH", kDemo, {{"name", "Halcyr Demo"}}).status, 200u);
}

TEST_F(Workspaces, AddByEmailUsesTheDirectoryAndRoleRulesHold) {
  // Signing in puts the address in the directory. It also makes the account a member of the demo,
  // so the call below has to change that role to viewer and still report added as true.
  const auto stranger = sign_in(port, "dana@example.com");
  // A registered address joins at once, whatever its letter case.
  auto a =
      as(admin, "POST", kDemo + "/members", {{"email", " Dana@Example.com "}, {"role", "viewer"}});
  ASSERT_EQ(a.status, 200u) << a.body;
  EXPECT_EQ(a.json()["added"], true);
  EXPECT_EQ(a.json()["sub"], stranger.sub);
  EXPECT_EQ(roles(admin)["dana@example.com"], "viewer");
  // An unknown one is not added: the caller makes an invite instead.
  a = as(admin, "POST", kDemo + "/members", {{"email", "nobody@example.com"}});
  ASSERT_EQ(a.status, 200u);
  // An address without an account is an ordinary outcome, 200 with added set to false, and not an
  // error. The role left out of the request is reported as member.
  EXPECT_EQ(a.json()["added"], false);
  EXPECT_EQ(a.json()["role"], "member");

  // One request to the members route: who sends it, with what body, and the status it must get.
  // The name only labels a failure.
  struct Case {
    const char* name;
    const SignedIn* actor;
    nlohmann::json body;
    unsigned status;
  };
  // The rows run in order against one service, and the end depends on that. The third and the last
  // row send the same request: it is 409 while the sender is the sole owner, and 200 once the row
  // before the last has made the admin a co-owner. Moving either of those two rows would change
  // the expected statuses.
  const Case cases[] = {
      {"admin cannot grant ownership", &admin, {{"sub", member.sub}, {"role", "owner"}}, 403},
      {"admin cannot demote the owner", &admin, {{"sub", owner.sub}, {"role", "member"}}, 403},
      {"the last owner cannot step down", &owner, {{"sub", owner.sub}, {"role", "admin"}}, 409},
      {"unknown subject", &admin, {{"sub", "no-such-sub"}, {"role", "member"}}, 404},
      {"unknown role", &admin, {{"sub", member.sub}, {"role", "root"}}, 422},
      {"both sub and email", &admin, {{"sub", member.sub}, {"email", "x@example.com"}}, 422},
      {"neither", &admin, {{"role", "member"}}, 422},
      {"not an address", &admin, {{"email", "not-an-address"}}, 422},
      {"owner makes a co-owner", &owner, {{"sub", admin.sub}, {"role", "owner"}}, 200},
      {"now the first owner may step down", &owner, {{"sub", owner.sub}, {"role", "admin"}}, 200},
  };
  for (const auto& c : cases) {
    const auto answer = as(*c.actor, "POST", kDemo + "/members", c.body);
    EXPECT_EQ(answer.status, c.status) << c.name << ": " << answer.body;
  }
  // The two accounts have now swapped roles, which is the effect of the table's last two rows.
  EXPECT_EQ(roles(owner)["tomas.reyes@example.com"], "owner");
  EXPECT_EQ(roles(owner)["ines.marlow@example.com"], "admin");
}

TEST_F(Workspaces, RemovingMembersAndTheLastOwnerStays) {
  // The first two refusals are 403 because the caller's role does not reach that far. The third is
  // 409: the owner has the right, but the workspace would be left without an owner.
  EXPECT_TRUE(is_problem(as(member, "DELETE", kDemo + "/members/" + viewer.sub), 403));
  EXPECT_TRUE(is_problem(as(admin, "DELETE", kDemo + "/members/" + owner.sub), 403));
  EXPECT_TRUE(is_problem(as(owner, "DELETE", kDemo + "/members/" + owner.sub), 409));
  EXPECT_TRUE(is_problem(as(admin, "DELETE", kDemo + "/members/no-such-sub"), 404));
  EXPECT_EQ(as(admin, "DELETE", kDemo + "/members/" + viewer.sub).status, 204u);
  // The removed account is still signed in, but it is now an outsider, hence 404.
  EXPECT_TRUE(is_problem(as(viewer, "GET", kDemo + "/members"), 404));
  // A plain member may not remove others, as the first check shows, but may always remove itself.
  EXPECT_EQ(as(member, "DELETE", kDemo + "/members/" + member.sub).status, 204u);  // leaving
  EXPECT_FALSE(roles(owner).contains("priya.nair@example.com"));
}

TEST_F(Workspaces, ListingWorksWithNoWorkspaceLeft) {
  const auto solo = sign_in(port, "solo@example.com");
  // The list is read once before anything is removed, so the loop works on a fixed copy while the
  // memberships disappear.
  const nlohmann::json listed = as(solo, "GET", "/v1/workspaces").json();
  for (const auto& ws : listed["workspaces"]) {
    const std::string id = ws["workspace_id"];
    const std::string path = "/v1/workspaces/" + id;
    // The two kinds of workspace need different exits. A sole owner cannot leave, which would be
    // 409, so an owned workspace is deleted; from the demo, where the role is member, the account
    // removes itself.
    const auto a = ws["role"] == "owner" ? as(solo, "DELETE", path)
                                         : as(solo, "DELETE", path + "/members/" + solo.sub);
    EXPECT_EQ(a.status, 204u) << a.body;
  }
  // With no workspace left there is nothing to fall back to, yet the list must answer 200 with an
  // empty array, and creating a workspace must still work. Otherwise the account would be stuck.
  const auto list = as(solo, "GET", "/v1/workspaces");
  ASSERT_EQ(list.status, 200u) << list.body;
  EXPECT_TRUE(list.json()["workspaces"].empty());
  EXPECT_EQ(as(solo, "POST", "/v1/workspaces", {{"name", "Fresh"}}).status, 201u);
}

TEST_F(Workspaces, ALinkInviteAdmitsOneAccountOnce) {
  // A null email makes an invite for whoever holds the link. It reads back as an empty string, not
  // as null.
  const auto made = as(admin, "POST", kDemo + "/invites", {{"email", nullptr}, {"role", "viewer"}});
  ASSERT_EQ(made.status, 201u) << made.body;
  const std::string url = made.json()["accept_url"];
  const std::string prefix = "http://127.0.0.1:" + std::to_string(port) + "/join/";
  // rfind with position 0 can match only at the very start, so a result of 0 means that url begins
  // with prefix. The substr below cuts by the prefix's length and needs this to hold.
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  const std::string token = url.substr(prefix.size());
  EXPECT_EQ(made.json()["invited_by"], "Tomas Reyes");
  EXPECT_EQ(made.json()["email"], "");

  const auto listed = as(admin, "GET", kDemo + "/invites").json()["invites"];
  ASSERT_EQ(listed.size(), 1u);  // the seeded expired and used ones are not pending
  EXPECT_EQ(listed[0]["id"], made.json()["id"]);
  EXPECT_FALSE(listed.dump().find(token) != std::string::npos);  // the token is never listed

  // The preview needs no sign-in.
  const auto preview = send(port, "GET", "/v1/invites/" + token);
  ASSERT_EQ(preview.status, 200u);
  EXPECT_EQ(preview.json()["status"], "pending");
  EXPECT_EQ(preview.json()["expired"], false);
  EXPECT_EQ(preview.json()["workspace_name"], "Halcyr Demo");
  EXPECT_EQ(preview.json()["inviter_name"], "Tomas Reyes");
  // The count is 4 because no further account has signed in yet. Each new one joins the demo, so
  // signing in the guest before this check would raise it.
  EXPECT_EQ(preview.json()["member_count"], 4);

  // Anyone with the link may read the invite, but accepting needs an account to admit. The failed
  // attempt must not use the invite up, since the guest accepts it next.
  EXPECT_TRUE(is_problem(send(port, "POST", "/v1/invites/" + token + "/accept"), 401));
  const auto guest = sign_in(port, "guest@example.com");
  // New accounts join the demo on their own; leave it first to see the invite at work.
  ASSERT_EQ(as(guest, "DELETE", kDemo + "/members/" + guest.sub).status, 204u);
  const auto accepted = as(guest, "POST", "/v1/invites/" + token + "/accept");
  ASSERT_EQ(accepted.status, 200u) << accepted.body;
  EXPECT_EQ(accepted.json()["workspace_id"], "ws_demo");
  // The role comes from the invite. Joining the demo by signing in would have given member.
  EXPECT_EQ(roles(admin)["guest@example.com"], "viewer");
  EXPECT_EQ(send(port, "GET", "/v1/invites/" + token).json()["status"], "used");

  const auto late = sign_in(port, "late@example.com");
  // Leaving first makes sure that the 409 below is about the used invite and not about an existing
  // membership.
  ASSERT_EQ(as(late, "DELETE", kDemo + "/members/" + late.sub).status, 204u);
  EXPECT_TRUE(is_problem(as(late, "POST", "/v1/invites/" + token + "/accept"), 409));
  EXPECT_TRUE(as(admin, "GET", kDemo + "/invites").json()["invites"].empty());
}

TEST_F(Workspaces, AnEmailInviteIsForThatAddressAndRevokable) {
  const auto made =
      as(admin, "POST", kDemo + "/invites", {{"email", "Named@Example.com"}, {"role", "admin"}});
  ASSERT_EQ(made.status, 201u) << made.body;
  EXPECT_EQ(made.json()["email"], "named@example.com");
  const std::string url = made.json()["accept_url"];
  // The token is what follows the last slash of the URL.
  const std::string token = url.substr(url.rfind('/') + 1);

  const auto other = sign_in(port, "other@example.com");
  ASSERT_EQ(as(other, "DELETE", kDemo + "/members/" + other.sub).status, 204u);
  // The wrong account gets 403 and the invite stays open, as the right account accepts the same
  // token a few lines on.
  EXPECT_TRUE(is_problem(as(other, "POST", "/v1/invites/" + token + "/accept"), 403));
  const auto named = sign_in(port, "named@example.com");
  ASSERT_EQ(as(named, "DELETE", kDemo + "/members/" + named.sub).status, 204u);
  EXPECT_EQ(as(named, "POST", "/v1/invites/" + token + "/accept").status, 200u);
  EXPECT_EQ(roles(owner)["named@example.com"], "admin");

  const auto again = as(admin, "POST", kDemo + "/invites", {{"role", "member"}}).json();
  const std::string id = again["id"];
  // Ownership cannot be handed out by invite, whoever asks, so the role value itself is refused
  // with 422. On the members route an admin who grants ownership gets 403 instead.
  EXPECT_TRUE(is_problem(as(admin, "POST", kDemo + "/invites", {{"role", "owner"}}), 422));
  EXPECT_TRUE(is_problem(as(member, "DELETE", kDemo + "/invites/" + id), 403));
  EXPECT_EQ(as(admin, "DELETE", kDemo + "/invites/" + id).status, 204u);
  // Revoking twice gives 204 and then 404. A revoked token also has no preview any more, unlike a
  // used one, which still answers and reports its status.
  EXPECT_TRUE(is_problem(as(admin, "DELETE", kDemo + "/invites/" + id), 404));
  const std::string revoked = again["accept_url"];
  EXPECT_TRUE(
      is_problem(send(port, "GET", "/v1/invites/" + revoked.substr(revoked.rfind('/') + 1)), 404));
}

TEST_F(Workspaces, SeededInvitesAndCraftedTokens) {
  const auto expired = send(port, "GET", "/v1/invites/demo-expired-invite");
  ASSERT_EQ(expired.status, 200u);
  // Expiry is reported beside the status and not as a status of its own, so a client has to read
  // both fields to know whether the invite can still be accepted.
  EXPECT_EQ(expired.json()["status"], "pending");
  EXPECT_EQ(expired.json()["expired"], true);
  EXPECT_EQ(send(port, "GET", "/v1/invites/demo-used-invite").json()["status"], "used");

  const auto guest = sign_in(port, "late.guest@example.com");
  ASSERT_EQ(as(guest, "DELETE", kDemo + "/members/" + guest.sub).status, 204u);
  // The two dead invites fail differently: 410 when the time has run out and 409 when someone has
  // already used it.
  EXPECT_TRUE(is_problem(as(guest, "POST", "/v1/invites/demo-expired-invite/accept"), 410));
  EXPECT_TRUE(is_problem(as(guest, "POST", "/v1/invites/demo-used-invite/accept"), 409));

  // An encoded token stays one segment: it names an invite, never another route.
  for (const char* token : {"..%2F..%2Fv1%2Fworkspaces", "%2E%2E", "x%3Fy%23z", "nope"}) {
    // Decoded, the first three read ../../v1/workspaces, .. and x?y#z. If routing saw the decoded
    // form, the slashes, dots or question mark could lead to another path; the last token is a
    // plain unknown one for comparison.
    EXPECT_TRUE(is_problem(send(port, "GET", std::string("/v1/invites/") + token), 404)) << token;
  }
}

// A 2 × 2 baseline JPEG header is all the service reads.
std::string tiny_jpeg() {
  // The length has to be given because the data holds zero bytes. Built from the literal alone,
  // the string would end at the first of them, after 4 bytes instead of 17.
  return std::string("\xFF\xD8\xFF\xC0\0\x0B\x08\0\x02\0\x02\x01\x01\x11\0\xFF\xD9", 17);
}

TEST_F(Workspaces, PhotoIsStoredReadAndRemoved) {
  EXPECT_TRUE(is_problem(as(member, "GET", kDemo + "/logo"), 404));
  // The upload carries the image as base64 inside JSON, while the read below must return the raw
  // bytes under the stored type.
  const nlohmann::json photo = {{"mime", "image/jpeg"},
                                {"data_base64", base64_encode(tiny_jpeg())}};
  // The photo is a valid one, so this refusal is about the role alone.
  EXPECT_TRUE(is_problem(as(member, "POST", kDemo + "/logo", photo), 403));
  const auto set = as(admin, "POST", kDemo + "/logo", photo);
  ASSERT_EQ(set.status, 200u) << set.body;
  const auto read = as(viewer, "GET", kDemo + "/logo");
  ASSERT_EQ(read.status, 200u);
  EXPECT_EQ(read.header("content-type"), "image/jpeg");
  // The header tells browsers to keep to the declared type and not to guess one from the bytes.
  EXPECT_EQ(read.header("x-content-type-options"), "nosniff");
  EXPECT_EQ(read.body, tiny_jpeg());

  // Each entry fails at a different step: a type that is not accepted, text that is not base64,
  // and base64 that decodes to something other than the declared JPEG.
  for (const nlohmann::json& bad :
       {nlohmann::json{{"mime", "image/svg+xml"}, {"data_base64", base64_encode("<svg/>")}},
        nlohmann::json{{"mime", "image/jpeg"}, {"data_base64", "not base64!"}},
        nlohmann::json{{"mime", "image/jpeg"}, {"data_base64", base64_encode("plain text")}}}) {
    EXPECT_TRUE(is_problem(as(admin, "POST", kDemo + "/logo", bad), 422)) << bad.dump();
  }
  EXPECT_TRUE(is_problem(as(viewer, "DELETE", kDemo + "/logo"), 403));
  EXPECT_EQ(as(owner, "DELETE", kDemo + "/logo").status, 204u);
  EXPECT_TRUE(is_problem(as(viewer, "GET", kDemo + "/logo"), 404));
}

}  // namespace
}  // namespace halcyr::testing
