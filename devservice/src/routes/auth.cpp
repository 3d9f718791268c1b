// Sign-in by e-mailed code, the profile, sign-out.
#include <algorithm>
#include <ostream>

#include "../app.h"
#include "../json_body.h"
#include "../signin_code.h"
#include "../store/accounts.h"
#include "../store/seed.h"
#include "routes.h"

namespace halcyr {

namespace {

// Also the longest e-mail text read_email accepts, measured before trimming and lower-casing.
constexpr std::size_t kMaxEmail = 254;
// Bounds the role in patch_me as well as the two name fields.
constexpr std::size_t kMaxName = 100;

// The address from a body: trimmed, lower-cased, and of the sign-in form's shape.
std::string read_email(BodyFields& fields) {
  // Each failing path returns an empty string, so callers must run fields.finish() before they use
  // the address.
  auto email = fields.text("email", true, kMaxEmail);
  if (!email) return {};
  // Tested on the raw text, before trim, so a control character at either end is refused rather
  // than trimmed away.
  if (has_control_characters(*email)) {
    fields.fail("email", "must not contain control characters");
    return {};
  }
  std::string normalised = lower_ascii(trim(*email));
  if (!is_email_shape(normalised)) {
    fields.fail("email", "must be an e-mail address like name@company.com");
    return {};
  }
  return normalised;
}

// "in 7 minutes" (rounded up; at least one).
std::string in_minutes(TimeMs wait_ms) {
  // Adding 59999 before the division rounds up: 60000 ms gives 1, 60001 ms gives 2. The maximum
  // lifts a wait of 0 to one minute.
  const TimeMs minutes = std::max<TimeMs>(1, (wait_ms + 59999) / 60000);
  return "in " + std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

// 429 with Retry-After in whole seconds (rounded up).
Problem too_many_requests(std::string slug, std::string title, std::string detail,
                          TimeMs wait_ms) {
  // Rounds up like in_minutes, so a client that obeys the header does not come back too early:
  // 1500 ms becomes 2 seconds.
  const TimeMs seconds = std::max<TimeMs>(1, (wait_ms + 999) / 1000);
  Problem p(429, std::move(slug), std::move(title), std::move(detail));
  p.with_header("Retry-After", std::to_string(seconds));
  return p;
}

// Both GET and PATCH /auth/me answer with this shape, so a key changed here changes for both.
nlohmann::json profile_json(const User& user) {
  return {
      {"sub", user.sub},
      {"email", user.email},
      {"firstName", user.first_name},
      {"lastName", user.last_name},
      {"emailVerified", user.email_verified},
      {"role", user.role},
  };
}

// Serves both the first request and the resend. The order matters: refuse a locked address, ask
// both limiters, count the request, and only then make, store and send a code.
Response send_code(App& app, Request& request) {
  const auto body = read_json_object(request);
  BodyFields fields(body);
  const std::string email = read_email(fields);
  fields.finish();

  const TimeMs now = app.clock().now();
  Accounts accounts(app.db());
  // Comes before put_code, so asking again cannot swap a locked code for a fresh one. The lock
  // ends when the locked code itself would have expired.
  if (const auto stored = accounts.code_for(email); is_locked(stored, now)) {
    const TimeMs wait = stored->expires_at - now;
    throw too_many_requests("code-locked", "Too many wrong codes",
                            "Too many wrong codes were entered for this address. Request a new "
                            "code " + in_minutes(wait) + ".",
                            wait);
  }
  // Both limiters are asked before either one records, so a refused request uses up neither
  // allowance.
  const TimeMs client_wait = app.code_requests_by_client().wait(request.peer, now);
  const TimeMs address_wait = app.code_requests_by_address().wait(email, now);
  if (client_wait > 0 || address_wait > 0) {
    // The longer wait is given, since both limits must clear. With 30000 ms for the client and
    // 90000 ms for the address, the text says "in 2 minutes" and Retry-After is 90.
    const TimeMs wait = std::max(client_wait, address_wait);
    throw too_many_requests("too-many-code-requests", "Too many code requests",
                            "Too many sign-in codes were asked for " +
                                std::string(address_wait > 0 ? "this address" : "from here") +
                                ". Request a new code " + in_minutes(wait) + ".",
                            wait);
  }
  app.code_requests_by_client().record(request.peer, now);
  app.code_requests_by_address().record(email, now);

  const std::string code = generate_code();
  // The store gets a hash made from the service key, the address and the code. verify_code must
  // hash the same three values, with the address normalised the same way, or no code would match.
  accounts.put_code(email, hash_code(app.code_key(), email, code), now + kCodeLifetimeMs, now);
  // The plain code goes into the outbox, where GET /_dev/outbox can read it back.
  app.outbox().send(email, "Your Halcyr sign-in code", code, now);
  app.out() << "sign-in code for " << email << ": " << code << std::endl;
  return Response::json(202, {{"sent", true}, {"expires_in", kCodeLifetimeMs / 1000}});
}

Response verify_code(App& app, Request& request) {
  const auto body = read_json_object(request);
  BodyFields fields(body);
  const std::string email = read_email(fields);
  auto code = fields.text("code", true, 32);
  // A missing code is skipped here because there is nothing to test. The later *code relies on
  // finish() not returning when the required field is absent.
  if (code && !is_code_shape(trim(*code)))
    fields.fail("code", "must be the six digits of the code");
  fields.finish();

  Accounts accounts(app.db());
  const TimeMs now = app.clock().now();
  const auto stored = accounts.code_for(email);
  // Trimmed just as in the shape check, so spaces around a pasted code do not change its hash.
  const CodeCheck check = check_code(stored, hash_code(app.code_key(), email, trim(*code)), now);
  switch (check.verdict) {
    case CodeVerdict::missing:
      throw Problem(400, "code-missing", "No code pending",
                    "No sign-in code is pending for this address. Request a new code.");
    case CodeVerdict::expired:
      throw Problem(400, "code-expired", "Code expired",
                    "This sign-in code has expired. Request a new code.");
    case CodeVerdict::locked: {
      const TimeMs wait = stored->expires_at - now;
      throw too_many_requests("code-locked", "Too many wrong codes",
                              "Too many wrong codes were entered. Request a new code " +
                                  in_minutes(wait) + ".",
                              wait);
    }
    case CodeVerdict::wrong:
      // Counted before the throw, as nothing after it runs. tries_left already allows for this
      // try: at 0 the text says that the code is now locked.
      accounts.count_wrong_try(email);
      throw Problem(
          400, "code-wrong", "Wrong code",
          check.tries_left > 0
              ? "That code is not correct. " + std::to_string(check.tries_left) +
                    (check.tries_left == 1 ? " try" : " tries") + " left."
              : "That code is not correct, and it is now locked. Request a new code " +
                    in_minutes(stored->expires_at - now) + ".");
    case CodeVerdict::accepted:
      break;
  }

  bool new_user = false;
  User user;
  // Using up the code, finding or creating the account and provisioning it belong in one
  // transaction, so a code is not spent without the account work that goes with it.
  app.db().transaction([&] {
    accounts.drop_code(email);
    auto existing = accounts.by_email(email);
    user = existing ? *existing : accounts.create(email, now);
    // Decided by verification, not by whether the row was just created: an account that exists but
    // was never verified is also provisioned and reported as new.
    new_user = !user.email_verified;
    if (new_user) {
      accounts.mark_verified(user.sub);
      provision_account(app.db(), user, now);
    }
  });
  // The token is issued after the transaction, so a sign-in that fails to commit hands out none.
  // Its lifetime is set in milliseconds but reported in seconds.
  return Response::json(200,
                        {
                            {"access_token", app.signer().issue(user.sub, now, kTokenLifetimeMs)},
                            {"token_type", "bearer"},
                            {"expires_in", kTokenLifetimeMs / 1000},
                            {"sub", user.sub},
                            {"newUser", new_user},
                        });
}

Response get_me(App& app, Request& request) {
  // The result is dereferenced directly, so this relies on Access::account admitting only requests
  // whose subject has an account.
  return Response::json(200, profile_json(*Accounts(app.db()).by_sub(request.sub)));
}

Response patch_me(App& app, Request& request) {
  const auto body = read_json_object(request);
  BodyFields fields(body);
  // Naming one of these fields is an error, so a client learns that the change was not made
  // instead of seeing it ignored.
  for (const char* fixed : {"email", "emailVerified", "sub"})
    fields.forbid(fixed, "cannot be changed");
  auto first = fields.text("firstName", false, kMaxName);
  auto last = fields.text("lastName", false, kMaxName);
  auto role = fields.text("role", false, kMaxName);
  fields.finish();
  Accounts accounts(app.db());
  // A field left out of the body goes on as nullopt, which keeps it distinct from a blank one,
  // which trims to an empty string.
  accounts.update_profile(request.sub, first ? std::optional(trim(*first)) : std::nullopt,
                          last ? std::optional(trim(*last)) : std::nullopt,
                          role ? std::optional(trim(*role)) : std::nullopt);
  // Read back after the update, so the reply shows what is stored rather than what was sent.
  return Response::json(200, profile_json(*accounts.by_sub(request.sub)));
}

Response logout(App& app, Request& request) {
  // Revokes the token this request came with, by its id, not every token of the account.
  Accounts(app.db()).revoke_token(request.token_id, request.token_expires_at, app.clock().now());
  return Response::no_content();
}

}  // namespace

// The code endpoints are open because the caller has no token yet; the profile and sign-out need
// an account. The handlers hold app by reference, so it must outlive the router.
void add_auth_routes(Router& router, App& app) {
  router.add("POST", "/auth/request-code", Access::open,
             [&app](Request& r) { return send_code(app, r); });
  router.add("POST", "/auth/resend-code", Access::open,
             [&app](Request& r) { return send_code(app, r); });
  router.add("POST", "/auth/verify-code", Access::open,
             [&app](Request& r) { return verify_code(app, r); });
  router.add("GET", "/auth/me", Access::account, [&app](Request& r) { return get_me(app, r); });
  router.add("PATCH", "/auth/me", Access::account, [&app](Request& r) { return patch_me(app, r); });
  router.add("POST", "/auth/logout", Access::account,
             [&app](Request& r) { return logout(app, r); });
  router.add("GET", "/auth/oidc/session", Access::open, [](Request&) -> Response {
    throw unauthorized("No identity-provider sign-in is pending.");
  });
}

}  // namespace halcyr
