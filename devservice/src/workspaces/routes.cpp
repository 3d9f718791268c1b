// Workspaces, their members, photos and invites. The caller's role always
// comes from their membership, found from the token's subject; a workspace the
// caller does not belong to answers 404, as if it did not exist.
#include "../routes/routes.h"
#include "../app.h"
#include "../base64.h"
#include "../json_body.h"
#include "../problem.h"
#include "../store/accounts.h"
#include "../store/workspaces.h"
#include "invites.h"
#include "logos.h"
#include "roles.h"

namespace halcyr {

namespace {

constexpr std::size_t kMaxWorkspaceName = 80;
constexpr std::size_t kMaxEmail = 254;
constexpr std::size_t kMaxSub = 128;
// Padded Base64 length of the largest photo: (262144 + 2) / 3 gives 87382 groups of three bytes,
// times 4 is 349528 characters. Without padding that many characters hold 262146 bytes, two over
// the limit, so logo_problem still checks the decoded size.
constexpr std::size_t kMaxLogoBase64 = (kLogoMaxBytes + 2) / 3 * 4;

// The caller's place in the workspace named by the path.
struct Caller {
  std::string workspace_id;
  Role role;
};

// Handlers with {id} in their path call this or admin_in before anything else, so an outsider is
// turned away before workspace data is read or changed.
Caller caller_in(App& app, const Request& request) {
  const std::string& id = request.params.at("id");
  const auto role = Workspaces(app.db()).role_of(id, request.sub);
  if (!role) throw not_found("There is no workspace " + id + ".");
  // A stored role that does not parse counts as viewer, which carries no administrative rights.
  return {id, parse_role(*role).value_or(Role::viewer)};
}

// An outsider still gets the 404 from caller_in; `refusal` is for members who are neither owner
// nor admin.
Caller admin_in(App& app, const Request& request, const std::string& refusal) {
  Caller caller = caller_in(app, request);
  if (!is_admin(caller.role)) throw forbidden(refusal);
  return caller;
}

// The first two refusals concern the caller's rights; last_owner concerns the state of the
// workspace, so it is a conflict even for an owner.
Problem refused(Refusal why) {
  switch (why) {
    case Refusal::not_admin:
      return forbidden("Only a workspace admin can change members.");
    case Refusal::owner_only:
      return forbidden("Only a workspace owner can grant, change or remove ownership.");
    case Refusal::last_owner:
      return Problem(409, "last-owner", "Conflict",
                     "A workspace needs at least one owner; make someone else an owner first.");
  }
  return forbidden("Not allowed.");
}

// A workspace name: trimmed, not empty, no control characters.
std::string workspace_name(const nlohmann::json& body) {
  BodyFields fields(body);
  auto name = fields.text("name", true, kMaxWorkspaceName);
  if (name) {
    *name = trim(*name);
    if (name->empty()) fields.fail("name", "must not be blank");
    if (has_control_characters(*name)) fields.fail("name", "must not contain control characters");
  }
  // The checks above record failures and carry on; the dereference below counts on finish() not
  // returning once one is recorded.
  fields.finish();
  return *name;
}

// Shared by member adds and invites, where `invite` also rules out owner. A word such as "editor"
// records a failure and gives an empty role, so callers dereference the result only after
// fields.finish().
std::optional<Role> role_field(BodyFields& fields, bool invite) {
  auto text = fields.text("role", false, 16);
  if (!text) return Role::member;
  auto role = parse_role(*text);
  if (!role || (invite && !is_invite_role(*role))) {
    fields.fail("role", invite ? "must be one of admin, member, viewer"
                               : "must be one of owner, admin, member, viewer");
  }
  return role;
}

// An optional e-mail: absent, null or blank mean none.
std::string email_field(const nlohmann::json& body, BodyFields& fields) {
  if (!body.contains("email") || body["email"].is_null()) return "";
  auto text = fields.text("email", false, kMaxEmail);
  if (!text) return "";
  // accept_invite lowers the account's address and compares it with the stored text, so an invite
  // saved in mixed case would never match.
  std::string email = lower_ascii(trim(*text));
  if (!email.empty() && !is_email_shape(email)) fields.fail("email", "is not an e-mail address");
  return email;
}

nlohmann::json member_json(const Member& m) {
  return {{"sub", m.sub}, {"display_name", m.display_name}, {"email", m.email}, {"role", m.role}};
}

// Trimming the joined names leaves no stray space when one is blank. With both blank the e-mail
// stands in, and an unknown subject gives an empty string.
std::string display_name(Accounts& accounts, const std::string& sub) {
  const auto user = accounts.by_sub(sub);
  if (!user) return "";
  std::string name = trim(user->first_name + " " + user->last_name);
  return name.empty() ? user->email : name;
}

// The token is absent because the stored row has only its hash; create_invite adds the link while
// it still holds the token.
nlohmann::json invite_json(Accounts& accounts, const Invite& i) {
  return {{"id", i.id},
          {"email", i.email},
          {"role", i.role},
          {"invited_by", display_name(accounts, i.invited_by)},
          {"expires_at", format_iso8601(i.expires_at)}};
}

// Gives `sub` the role, as `caller` is allowed to.
void put_member(App& app, const Caller& caller, const std::string& sub, Role wanted) {
  Workspaces workspaces(app.db());
  // Empty for someone not yet in the workspace. Adding an existing member is therefore a role
  // change under the same rules: an admin who posts an owner's sub with "viewer" gets owner_only.
  const auto current = workspaces.role_of(caller.workspace_id, sub);
  const auto current_role = current ? parse_role(*current) : std::nullopt;
  // Call this inside a transaction: the owner count, the check and set_role have to see the same
  // state.
  if (auto why = check_set_role(caller.role, current_role, wanted,
                                workspaces.owner_count(caller.workspace_id))) {
    throw refused(*why);
  }
  workspaces.set_role(caller.workspace_id, sub, role_name(wanted));
}

Response add_member(App& app, Request& request) {
  const Caller caller = admin_in(app, request, "Only a workspace admin can add members.");
  const auto body = read_json_object(request);
  BodyFields fields(body);
  // The key's presence picks the form, so a null sub is still handled as the sub form and does not
  // fall back to email.
  const bool by_sub = body.contains("sub");
  std::optional<std::string> sub;
  std::string email;
  if (by_sub) {
    sub = fields.text("sub", true, kMaxSub);
    if (sub) *sub = trim(*sub);
    if (sub && sub->empty()) fields.fail("sub", "must not be blank");
    if (body.contains("email") && !body["email"].is_null()) {
      fields.forbid("email", "send either sub or email, not both");
    }
  } else {
    email = email_field(body, fields);
    // With no address the whole body is at fault, since either key would do; a blank one is
    // charged to the email field.
    if (email.empty() && !fields.has("email"))
      fields.fail_body("send sub or email");
    else if (email.empty())
      fields.fail("email", "must not be blank");
  }
  const auto role = role_field(fields, false);
  fields.finish();

  Accounts accounts(app.db());
  const auto user = by_sub ? accounts.by_sub(*sub) : accounts.by_email(email);
  // An unknown sub is an error, while an unknown e-mail answers 200 with added false and stores
  // nothing: the request was valid, but no account has that address.
  if (!user) {
    if (by_sub) throw not_found("There is no account with the subject id " + *sub + ".");
    return Response::json(200, {{"added", false}, {"email", email}, {"role", role_name(*role)}});
  }
  app.db().transaction([&] { put_member(app, caller, user->sub, *role); });
  return Response::json(200, {{"added", true},
                              {"sub", user->sub},
                              {"role", role_name(*role)},
                              {"display_name", trim(user->first_name + " " + user->last_name)},
                              {"email", user->email}});
}

// Starts from caller_in instead of admin_in because members of any role may take themselves out.
Response remove_member(App& app, Request& request) {
  const Caller caller = caller_in(app, request);
  const std::string& sub = request.params.at("sub");
  Workspaces workspaces(app.db());
  const bool self = sub == request.sub;
  // Tested before the target is looked up, so a plain member gets the same refusal whether or not
  // `sub` belongs to the workspace.
  if (!self && !is_admin(caller.role))
    throw forbidden("Only a workspace admin can remove members.");
  // The target's role, the owner count and the removal share a transaction, so the last-owner rule
  // judges the state that the removal changes. With two owners either may leave; the one who
  // remains is then refused.
  app.db().transaction([&] {
    const auto target = workspaces.role_of(caller.workspace_id, sub);
    if (!target) throw not_found(sub + " is not a member of this workspace.");
    if (auto why = check_remove(caller.role, self, parse_role(*target).value_or(Role::viewer),
                                workspaces.owner_count(caller.workspace_id))) {
      throw refused(*why);
    }
    workspaces.remove_member(caller.workspace_id, sub);
  });
  return Response::no_content();
}

Response set_logo(App& app, Request& request) {
  const Caller caller = admin_in(app, request, "Only a workspace admin can change the photo.");
  const auto body = read_json_object(request);
  BodyFields fields(body);
  auto mime = fields.text("mime", true, 32);
  auto data = fields.text("data_base64", true, kMaxLogoBase64);
  std::string bytes;
  if (data && !base64_decode(*data, bytes)) fields.fail("data_base64", "is not valid Base64");
  fields.finish();
  // Has to follow finish(), as it needs a mime and decoded data. It tests the bytes against the
  // declared mime, which get later serves as the content type.
  if (auto problem = logo_problem(*mime, bytes)) {
    throw validation_failed({{nlohmann::json::array({"body", "data_base64"}), *problem}});
  }
  Logos(app.db()).put(caller.workspace_id, {*mime, bytes}, app.clock().now());
  return Response::json(200, {{"mime", *mime}, {"size_bytes", bytes.size()}});
}

// Both fields are optional: with neither, the result is a share link that any account can use to
// join as member.
Response create_invite(App& app, Request& request) {
  const Caller caller = admin_in(app, request, "Only a workspace admin can invite members.");
  const auto body = read_json_object(request, true);
  BodyFields fields(body);
  const std::string email = email_field(body, fields);
  const auto role = role_field(fields, true);
  fields.finish();
  const std::string token = new_invite_token();
  // The table gets the hash and the plain token goes only into accept_url below, so a lost link
  // cannot be shown again and takes a new invite.
  const Invite invite = Invites(app.db()).create(caller.workspace_id, token, email,
                                                 role_name(*role), request.sub, app.clock().now());
  Accounts accounts(app.db());
  nlohmann::json out = invite_json(accounts, invite);
  // The Host was checked against the names this service answers to.
  out["accept_url"] = "http://" + std::string(request.header("Host")) + "/join/" + token;
  return Response::json(201, out);
}

// Reads the invite without spending it. When the workspace has no name to show, the answer is the
// same 404 as for an unknown token.
Response preview_invite(App& app, Request& request) {
  const std::string& token = request.params.at("token");
  const auto invite = Invites(app.db()).by_token(token);
  Workspaces workspaces(app.db());
  const auto name = invite ? workspaces.name_of(invite->workspace_id) : std::nullopt;
  if (!invite || !name) throw not_found("This invite link is invalid or no longer exists.");
  Accounts accounts(app.db());
  // A nameless inviter shows as an empty string here. Unlike display_name there is no fallback to
  // the e-mail, so this open route does not give out the inviter's address.
  const auto inviter = accounts.by_sub(invite->invited_by);
  const InviteState state = invite_state(*invite, app.clock().now());
  // Status and expiry are separate: a used invite gives "used" with expired false even past its
  // date, and an unused one past its date gives "pending" with expired true.
  return Response::json(
      200, {{"status", state == InviteState::used ? "used" : "pending"},
            {"expired", state == InviteState::expired},
            {"workspace_id", invite->workspace_id},
            {"workspace_name", *name},
            {"inviter_name", inviter ? trim(inviter->first_name + " " + inviter->last_name) : ""},
            {"role", invite->role},
            {"member_count", workspaces.members(invite->workspace_id).size()}});
}

Response accept_invite(App& app, Request& request) {
  const std::string& token = request.params.at("token");
  Invites invites(app.db());
  Workspaces workspaces(app.db());
  nlohmann::json out;
  // Spending the invite and granting the role belong together: apart, a failure between them could
  // use up the link without letting the person in.
  app.db().transaction([&] {
    const auto invite = invites.by_token(token);
    if (!invite) throw not_found("This invite link is invalid or no longer exists.");
    out = {{"workspace_id", invite->workspace_id}};
    // Tested before the invite's state, so a member who opens a used or expired link again gets
    // 200 with the role they already hold, not the one in the invite. The return leaves only the
    // lambda; the answer is still sent below.
    if (const auto role = workspaces.role_of(invite->workspace_id, request.sub)) {
      out["role"] = *role;  // already a member: nothing to spend the invite on
      return;
    }
    switch (invite_state(*invite, app.clock().now())) {
      case InviteState::used:
        throw Problem(409, "invite-used", "Conflict", "This invite was already used.");
      case InviteState::expired:
        throw Problem(410, "invite-expired", "Gone", "This invite has expired.");
      case InviteState::pending:
        break;
    }
    const auto user = Accounts(app.db()).by_sub(request.sub);
    if (!invite->email.empty() && lower_ascii(user->email) != invite->email) {
      throw forbidden("This invite was made for another e-mail address; sign in as " +
                      invite->email + " to accept it.");
    }
    // The state read above may be out of date by now; the update's own test decides, and a caller
    // who comes second gets the 409 before any role is set.
    if (!invites.mark_used(invite->id, request.sub, app.clock().now())) {
      throw Problem(409, "invite-used", "Conflict", "This invite was already used.");
    }
    // check_set_role is not asked, since the person joining has no role to judge by. What keeps
    // ownership out is role_field, which refuses owner when the invite is made.
    workspaces.set_role(invite->workspace_id, request.sub, invite->role);
    out["role"] = invite->role;
  });
  return Response::json(200, out);
}

}  // namespace

// The handlers hold `app` by reference, so the App has to outlive the router.
void add_workspace_routes(Router& router, App& app) {
  // The list works with no workspace at all, so that one can be created; a
  // header naming a workspace the caller is not in is refused as everywhere.
  router.add("GET", "/v1/workspaces", Access::account, [&app](Request& request) {
    const auto memberships = Workspaces(app.db()).memberships_of(request.sub);
    std::optional<std::string> asked;
    if (request.has_header("X-Halcyr-Workspace"))
      asked = trim(request.header("X-Halcyr-Workspace"));
    // The view points into `asked`, which lives until the handler returns. A header of blanks
    // trims to empty and picks the first membership, as if none were sent.
    const WorkspaceChoice choice = resolve_workspace(
        asked ? std::optional<std::string_view>(*asked) : std::nullopt, memberships);
    if (choice.kind == WorkspaceChoice::Kind::not_member) {
      throw forbidden("You are not a member of the workspace " + choice.workspace_id + ".");
    }
    // With no memberships the kind is no_workspace: the request's workspace_id is left alone and
    // the answer is an empty list.
    if (choice.kind == WorkspaceChoice::Kind::chosen) request.workspace_id = choice.workspace_id;
    auto list = nlohmann::json::array();
    for (const auto& m : memberships) {
      list.push_back({{"workspace_id", m.workspace_id}, {"name", m.name}, {"role", m.role}});
    }
    return Response::json(200, {{"workspaces", list}});
  });

  router.add("POST", "/v1/workspaces", Access::account, [&app](Request& request) {
    const std::string name = workspace_name(read_json_object(request));
    const std::string id = new_workspace_id();
    // Creating the workspace and making the caller its owner go together, since a workspace
    // without an owner would have nobody able to grant ownership.
    app.db().transaction([&] {
      Workspaces workspaces(app.db());
      workspaces.create(id, name, app.clock().now());
      workspaces.add_member(id, request.sub, "owner");
    });
    return Response::json(201, {{"workspace_id", id}, {"name", name}, {"role", "owner"}});
  });

  router.add("PATCH", "/v1/workspaces/{id}", Access::account, [&app](Request& request) {
    // Comes before the body is read, so a caller without admin rights is refused whatever name
    // they sent.
    const Caller caller = admin_in(app, request, "Only a workspace admin can rename it.");
    const std::string name = workspace_name(read_json_object(request));
    Workspaces(app.db()).rename(caller.workspace_id, name);
    return Response::json(
        200,
        {{"workspace_id", caller.workspace_id}, {"name", name}, {"role", role_name(caller.role)}});
  });

  router.add("DELETE", "/v1/workspaces/{id}", Access::account, [&app](Request& request) {
    const Caller caller = admin_in(app, request, "Only a workspace admin can delete it.");
    Workspaces(app.db()).remove(caller.workspace_id);
    return Response::no_content();
  });

  router.add("GET", "/v1/workspaces/{id}/members", Access::account, [&app](Request& request) {
    // Any member may read this list, viewers included; the list of invites takes an admin.
    const Caller caller = caller_in(app, request);
    auto list = nlohmann::json::array();
    for (const auto& m : Workspaces(app.db()).members(caller.workspace_id)) {
      list.push_back(member_json(m));
    }
    return Response::json(200, {{"members", list}});
  });
  router.add("POST", "/v1/workspaces/{id}/members", Access::account,
             [&app](Request& request) { return add_member(app, request); });
  router.add("DELETE", "/v1/workspaces/{id}/members/{sub}", Access::account,
             [&app](Request& request) { return remove_member(app, request); });

  router.add("GET", "/v1/workspaces/{id}/logo", Access::account, [&app](Request& request) {
    // Membership is enough to see the photo; setting or removing it takes an admin.
    const Caller caller = caller_in(app, request);
    auto logo = Logos(app.db()).get(caller.workspace_id);
    if (!logo) throw not_found("This workspace has no photo.");
    Response r;
    r.status = 200;
    r.content_type = logo->mime;
    // Moving spares a copy of up to 256 KiB; the mime was read first and the bytes are not used
    // again.
    r.body = std::move(logo->bytes);
    // Keeps a browser from guessing another type from uploaded bytes.
    r.set_header("X-Content-Type-Options", "nosniff");
    // private keeps shared caches from storing a photo meant for members; no-cache makes the
    // browser revalidate its copy before each reuse, so a replaced photo is noticed.
    r.set_header("Cache-Control", "private, no-cache");
    return r;
  });
  router.add("POST", "/v1/workspaces/{id}/logo", Access::account,
             [&app](Request& request) { return set_logo(app, request); });
  router.add("DELETE", "/v1/workspaces/{id}/logo", Access::account, [&app](Request& request) {
    const Caller caller = admin_in(app, request, "Only a workspace admin can remove the photo.");
    // Removing a photo that is not there is no error: the delete matches no row and the answer is
    // the same.
    Logos(app.db()).remove(caller.workspace_id);
    return Response::no_content();
  });

  router.add("GET", "/v1/workspaces/{id}/invites", Access::account, [&app](Request& request) {
    const Caller caller = admin_in(app, request, "Only a workspace admin can view invites.");
    Accounts accounts(app.db());
    auto list = nlohmann::json::array();
    // Used and expired invites drop out of this list, though preview_invite still finds them by
    // token.
    for (const auto& i : Invites(app.db()).pending(caller.workspace_id, app.clock().now())) {
      list.push_back(invite_json(accounts, i));
    }
    return Response::json(200, {{"invites", list}});
  });
  router.add("POST", "/v1/workspaces/{id}/invites", Access::account,
             [&app](Request& request) { return create_invite(app, request); });
  router.add("DELETE", "/v1/workspaces/{id}/invites/{invite_id}", Access::account,
             [&app](Request& request) {
               const Caller caller =
                   admin_in(app, request, "Only a workspace admin can revoke invites.");
               const std::string& invite_id = request.params.at("invite_id");
               // The id from the path goes along with the checked workspace, so naming another
               // workspace's invite gives 404 and leaves that invite in place.
               if (!Invites(app.db()).revoke(caller.workspace_id, invite_id)) {
                 throw not_found("There is no invite " + invite_id + " in this workspace.");
               }
               return Response::no_content();
             });

  // Anyone holding the link may see what it invites to: the card shows it
  // before sign-in. Accepting needs an account.
  router.add("GET", "/v1/invites/{token}", Access::open,
             [&app](Request& request) { return preview_invite(app, request); });
  // Needs an account because request.sub is recorded as the invite's user and receives the role.
  router.add("POST", "/v1/invites/{token}/accept", Access::account,
             [&app](Request& request) { return accept_invite(app, request); });
}

}  // namespace halcyr
