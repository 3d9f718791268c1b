/*
 * Brings the service up and turns each request into a response. The constructor opens, migrates
 * and seeds the database, derives the keys and registers the routes last. Every request passes
 * admit(), which runs the guard, matches the route, checks the token and picks the workspace, in
 * that order. screen() runs it early to refuse a request, and handle() runs it again through
 * dispatch() before calling the route's handler or serving an interface file. Refusals travel as
 * thrown Problems, which screen() and handle() turn into responses.
 */
#include "app.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "crypto.h"
#include "http/cors.h"
#include "http/request_guard.h"
#include "http/static_files.h"
#include "http/websocket.h"
#include "json_body.h"
#include "problem.h"
#include "routes/routes.h"
#include "store/accounts.h"
#include "store/migrations.h"
#include "store/seed.h"
#include "store/settings.h"
#include "store/workspaces.h"

namespace fs = std::filesystem;

namespace halcyr {

namespace {

// Folders this service creates for its data are its own: 0700. Folders that
// already exist (a shared parent such as /tmp) are left as they are.
void create_private_folders(const fs::path& folder) {
  // Climbs to the nearest folder that exists, then creates downwards: for /tmp/a/b with only /tmp
  // present, first a, then b, each set to 0700. The path is empty when the database is a bare file
  // name.
  if (folder.empty() || fs::exists(folder)) return;
  create_private_folders(folder.parent_path());
  std::error_code ec;
  fs::create_directory(folder, ec);
  // The mode of a new folder depends on the process umask, so it is set explicitly.
  if (!ec) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (ec) {
    throw DatabaseError("cannot create the data folder " + folder.string() + ": " + ec.message());
  }
}

// The database holds the signing key and sign-in state: readable by its owner
// only, and so are SQLite's -wal and -shm files, which it creates with the
// database's own mode. Files from before are tightened too.
void make_owner_only(const fs::path& path) {
  for (const std::string suffix : {"", "-wal", "-shm", "-journal"}) {
    const fs::path file = path.string() + suffix;
    std::error_code ec;
    if (!fs::exists(file, ec)) {
      // A missing side file is skipped, as SQLite creates it when needed; a missing database goes
      // on to be created.
      if (!suffix.empty()) continue;
      // Created empty here with the right mode, so it is never readable by others.
      const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
      if (fd < 0) {
        throw DatabaseError("cannot create the database " + file.string() + ": " +
                            std::strerror(errno));
      }
      ::close(fd);
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                    ec);
    if (ec) {
      throw DatabaseError("cannot make " + file.string() + " private: " + ec.message());
    }
  }
}

std::unique_ptr<Database> open_database(const Options& options) {
  // Memory mode wins over a data path. Without it the path is dereferenced unchecked, so the
  // options must carry one.
  if (options.memory) return std::make_unique<Database>(":memory:");
  const fs::path path(*options.data_path);
  create_private_folders(path.parent_path());
  // Must come before the database is opened, so that SQLite finds a file that is already private
  // and gives its side files the same mode.
  make_owner_only(path);
  return std::make_unique<Database>(path.string());
}

// The signing key: the configured one, else (with a data file) the stored one,
// generated and stored at the first start, else a fresh random key.
std::string signing_key(const Options& options, Database& db) {
  if (options.token_key) return *options.token_key;
  // Lives only as long as the process, so tokens signed with it stop verifying after a restart.
  if (options.memory) return random_bytes(32);
  std::string key;
  db.transaction([&] {
    if (auto stored = read_setting(db, "token_key")) {
      key = *stored;
      return;
    }
    // The 64-character hex text itself is the key and is not decoded when read back. The first
    // start and later ones therefore use the same bytes, and earlier tokens stay valid.
    key = to_hex(random_bytes(32));
    write_setting(db, "token_key", key);
  });
  return key;
}

// Matches whole segments: "/v1" covers "/v1" and "/v1/agents" but not "/v10".
bool starts_with_segment(std::string_view path, std::string_view prefix) {
  return path == prefix ||
         (path.starts_with(prefix) && path.size() > prefix.size() && path[prefix.size()] == '/');
}

std::string reason_title(unsigned status) {
  auto text = beast_http::obsolete_reason(static_cast<beast_http::status>(status));
  std::string title(text.data(), text.size());
  // Beast has no text for unlisted codes, so 599 becomes "Error 599".
  return title.empty() || title == "<unknown-status>" ? "Error " + std::to_string(status) : title;
}

// The terminal channels are WebSockets: a browser sees their close codes, never an HTTP
// status, so an upgrade that passed the request guard but not the token or the
// membership check is accepted and closed with 4401.
std::optional<Response> websocket_refusal(const Request& request, const Problem& p) {
  // The template is filled in by admit() once a route has matched. A refusal by the request guard
  // comes earlier, finds it empty and stays a plain HTTP answer.
  if (!is_websocket_upgrade(request) || !request.route_template.starts_with("/v1/terminal/")) {
    return std::nullopt;
  }
  // Lets through every 401, and a 403 unless it is for a foreign origin. Both close with the same
  // code, and the reason text tells them apart.
  if (p.status() != 401 && !(p.status() == 403 && p.slug() != "foreign-origin")) return std::nullopt;
  Response r;
  r.websocket_refusal = 4401;
  r.websocket_refusal_reason = p.status() == 401 ? "unauthorized" : "not a member of the workspace";
  return r;
}

}  // namespace

App::App(Options options, std::ostream& out)
    : options_(std::move(options)),
      out_(out),
      host_rules_(options_.port, options_.host, options_.allowed_hosts) {
  db_ = open_database(options_);
  // The order is fixed: seeding needs the migrated tables, and signing_key may read and write a
  // setting in them.
  migrate(*db_);
  seed_once(*db_, options_.seed, clock_.now());
  const std::string key = signing_key(options_, *db_);
  signer_ = std::make_unique<TokenSigner>(key);
  // Sign-in codes and provider keys each get a secret of their own, derived from the signing key
  // under a label. A changed signing key changes both.
  code_key_ = hmac_sha256(key, "sign-in codes");
  models_.set_secret(hmac_sha256(key, "provider keys"));
  assistant_.latency_ms = options_.assistant_latency_ms;
  if (options_.test_controls) code_requests_by_client_.set_limit(kCodeRequestsPerClientUnderTest);
  // In memory mode the store gets no path, even if one is configured.
  work_sessions_ = std::make_unique<WorkSessionStore>(options_.memory ? std::nullopt : options_.data_path);
  register_routes(router_, *this);
}

// Returns to the starting state without a restart. The signer and the code key are not rebuilt and
// stay as the constructor made them.
void App::reset(Seed seed) {
  // Comes first, because the seeding below takes its time from the clock.
  clock_.reset();
  wipe_and_seed(*db_, seed, clock_.now());
  outbox_.clear();
  code_requests_by_address_.clear();
  code_requests_by_client_.clear();
  faults_.clear();
  scenario_ = StatusScenario{};
  assistant_ = AssistantControls{};
  // The fresh controls have lost the configured delay, so it is put back.
  assistant_.latency_ms = options_.assistant_latency_ms;
  runs_.clear();
  run_controls_ = RunControls{};
  flows_.clear();
  models_.clear();
  projects_.clear();
  agents_.clear();
  training_.clear();
  work_sessions_->clear();
}

void App::listening_on(unsigned short port, const std::string& address) {
  // Replaces the rules made from the configured port and host, so that guard_request compares with
  // the port and address passed in here.
  host_rules_ = HostRules(port, address, options_.allowed_hosts);
}

// Answers a refusal before the body is read; an empty result means go on. Since handle() admits
// the same request again, admit() must give the same outcome when repeated and may only overwrite
// the request's fields.
std::optional<Response> App::screen(Request& request) {
  try {
    admit(request);
    return std::nullopt;
  } catch (const Problem& p) {
    if (auto refusal = websocket_refusal(request, p)) return refusal;
    Response response = Response::problem(p, request.path);
    add_cors_headers(request, response);
    return response;
  } catch (const std::exception&) {
    return std::nullopt;  // answered in full, with its log line, once the body is read
  }
}

Response App::handle(Request& request) {
  Response response;
  try {
    response = dispatch(request);
  } catch (const Problem& p) {
    // Returned as it is, without the CORS and workspace headers added below.
    if (auto refusal = websocket_refusal(request, p)) return *refusal;
    response = Response::problem(p, request.path);
  } catch (const std::exception& e) {
    // The cause goes to the log only; the client gets a general text.
    std::cerr << "error while answering " << request.method << " " << request.path << ": "
              << e.what() << std::endl;
    response = Response::problem(Problem(500, "internal", "Internal Server Error",
                                         "The service failed to answer this request."),
                                 request.path);
  }
  // Filled in once choose_workspace has succeeded, so errors thrown by the handler after that
  // carry the header too.
  if (!request.workspace_id.empty())
    response.set_header("X-Halcyr-Workspace", request.workspace_id);
  add_cors_headers(request, response);
  return response;
}

Response App::dispatch(Request& request) {
  const Route* route = admit(request);
  // admit() returns null both for a preflight and for an interface page, so the preflight must be
  // tested first.
  if (is_preflight(request)) return preflight_answer(request);
  if (!route) return serve_interface(request);
  return route->handler(request);
}

const Route* App::admit(Request& request) {
  // Runs before the preflight exit, so preflights have to pass the guard as well.
  if (auto refused = guard_request(request, host_rules_)) throw *refused;
  if (is_preflight(request)) return nullptr;

  const RouteMatch match = router_.match(request.method, request.path);
  const bool is_api =
      starts_with_segment(request.path, "/v1") || starts_with_segment(request.path, "/_dev");
  if (match.bad_escape) throw bad_request("The path has a broken %-escape.");
  if (match.allowed.empty()) {
    // Unknown paths under /auth that a browser opens (the sign-in callback) are interface pages.
    const bool page_request = request.method == "GET" || request.method == "HEAD";
    // No method is known for this path. GET /auth/callback goes on to the interface, POST
    // /auth/callback and GET /v1/nothing are a 404, and other paths are left to serve_interface.
    if (is_api || (starts_with_segment(request.path, "/auth") && !page_request)) {
      throw not_found("There is no route " + request.path + ".");
    }
    return nullptr;
  }
  const Route* route = match.route;
  if (route && route->access == Access::test_control && !options_.test_controls) {
    throw not_found("The test controls are off: start halcyr-devservice with --test-controls.");
  }
  if (!route) {
    // Joins the methods the path does know, for example "GET, PUT", for both the message and the
    // Allow header.
    std::string allow;
    for (const auto& m : match.allowed) allow += (allow.empty() ? "" : ", ") + m;
    throw Problem(405, "method-not-allowed", "Method Not Allowed",
                  request.method + " is not allowed on " + request.path + "; use " + allow + ".")
        .with_header("Allow", allow);
  }
  request.params = match.params;
  // Set before the token check, because websocket_refusal reads it when that check throws.
  request.route_template = route->path_template;
  // Sign-in comes before the workspace choice, which looks up the memberships of request.sub.
  // Routes with other access values need no token.
  if (route->access == Access::account || route->access == Access::workspace) authenticate(request);
  if (route->access == Access::workspace) choose_workspace(request);
  return route;
}

void App::authenticate(Request& request) {
  auto refuse = [](std::string detail) {
    return unauthorized(std::move(detail)).with_header("WWW-Authenticate", "Bearer");
  };
  std::string token;
  if (is_websocket_upgrade(request)) {
    // A browser cannot set headers on a WebSocket: the token travels only as the
    // "bearer.<token>" subprotocol, never in the address.
    token = subprotocol_token(request.header("Sec-WebSocket-Protocol"));
    if (token.empty()) throw refuse("Sign in first: the upgrade offers no bearer subprotocol.");
  } else {
    const std::string_view header = request.header("Authorization");
    if (header.empty()) throw refuse("Sign in first: the request carries no bearer token.");
    // "Bearer " is 7 characters long, and its case does not matter. The size test keeps a shorter
    // header from being compared.
    if (header.size() < 7 || lower_ascii(header.substr(0, 7)) != "bearer ") {
      throw refuse("The Authorization header must read \"Bearer <token>\".");
    }
    token = trim(header.substr(7));
  }
  const TokenCheck check = signer_->verify(token, clock_.now());
  if (!check.claims) {
    // Each fault throws, so the code below can rely on the claims being there.
    switch (check.fault) {
      case TokenFault::expired:
        throw refuse("The access token has expired. Sign in again.");
      case TokenFault::bad_signature:
        throw refuse("The access token's signature does not match.");
      case TokenFault::malformed:
        throw refuse("The access token is malformed.");
    }
  }
  Accounts accounts(*db_);
  // A token with a valid signature can still be refused: it may have been signed out, or its
  // account may be gone from the database.
  if (accounts.is_revoked(check.claims->jti)) {
    throw refuse("The access token was revoked by signing out. Sign in again.");
  }
  if (!accounts.by_sub(check.claims->sub)) {
    throw refuse("The account of this access token no longer exists. Sign in again.");
  }
  // Written only after every check has passed, so a refused request carries no identity.
  request.sub = check.claims->sub;
  request.token_id = check.claims->jti;
  request.token_expires_at = check.claims->expires_at;
}

void App::choose_workspace(Request& request) {
  std::optional<std::string> asked;
  if (request.has_header("X-Halcyr-Workspace")) asked = trim(request.header("X-Halcyr-Workspace"));
  // A WebSocket names its workspace in the query (a browser cannot set the header).
  if (is_websocket_upgrade(request)) {
    // For an upgrade, the query value replaces one from the header.
    if (auto it = request.query.find("workspace"); it != request.query.end()) asked = trim(it->second);
  }
  // The view handed over points into asked, which must therefore live until the call returns. With
  // nothing asked, resolve_workspace decides from the memberships alone.
  const WorkspaceChoice choice =
      resolve_workspace(asked ? std::optional<std::string_view>(*asked) : std::nullopt,
                        Workspaces(*db_).memberships_of(request.sub));
  switch (choice.kind) {
    case WorkspaceChoice::Kind::chosen:
      request.workspace_id = choice.workspace_id;
      return;
    case WorkspaceChoice::Kind::not_member:
      throw forbidden("You are not a member of the workspace " + choice.workspace_id + ".");
    case WorkspaceChoice::Kind::no_workspace:
      throw forbidden("You do not belong to any workspace yet.");
  }
}

Response App::serve_interface(const Request& request) {
  if (!options_.ui_dir) {
    throw not_found("Nothing is served at " + request.path +
                    ": start halcyr-devservice with --ui DIR to serve the interface.");
  }
  if (request.method != "GET" && request.method != "HEAD") {
    throw Problem(405, "method-not-allowed", "Method Not Allowed",
                  "The interface files answer only GET and HEAD.")
        .with_header("Allow", "GET, HEAD");
  }
  const StaticTarget target = resolve_static(*options_.ui_dir, request.path);
  if (target.kind == StaticTarget::Kind::not_found) {
    throw not_found("There is no file " + request.path + ".");
  }
  std::ifstream in(target.file, std::ios::binary);
  // Finding the file does not guarantee that it opens, so a failure here gives the same 404.
  if (!in) throw not_found("There is no file " + request.path + ".");
  std::ostringstream content;
  content << in.rdbuf();
  Response r;
  r.status = 200;
  r.content_type = content_type_for(target.file);
  r.body = content.str();
  const bool hashed_asset = request.path.starts_with("/assets/");
  // 31,536,000 seconds are 365 days. Files under /assets/ are kept that long without asking again,
  // so their names must change with their content. The others, such as the page itself, are
  // revalidated each time, which lets a new build show up.
  r.set_header("Cache-Control", hashed_asset ? "public, max-age=31536000, immutable" : "no-cache");
  r.set_header("Content-Security-Policy", interface_security_policy(options_.host, options_.port));
  return r;
}

std::optional<Fault> App::fault_for(const Request& request) {
  // Faults do not touch the /_dev paths, so the test controls stay reachable while a fault is set.
  if (starts_with_segment(request.path, "/_dev") || is_preflight(request)) return std::nullopt;
  if (options_.test_controls) {
    const RouteMatch match = router_.match(request.method, request.path);
    const std::string route_template = match.route ? match.route->path_template : std::string();
    // A fault that is taken returns at once, so the assistant's delay is not added to it.
    if (auto fault = faults_.take(request.method, request.path, route_template)) return fault;
  }
  // The assistant's thinking time: a delay before every send is answered.
  if (assistant_.latency_ms > 0 && request.method == "POST" && request.path == "/v1/chat") {
    // Carries a delay but no status, so it must not be passed to fault_answer.
    Fault delay;
    delay.path = request.path;
    delay.latency_ms = assistant_.latency_ms;
    return delay;
  }
  return std::nullopt;
}

Response App::fault_answer(const Request& request, const Fault& fault) {
  // Dereferences the status unchecked, so call this only for a fault that has one.
  const unsigned status = static_cast<unsigned>(*fault.status);
  Response r;
  r.status = status;
  if (fault.body == "problem") {
    // Replaces the whole response, which is why Retry-After and the CORS headers are added after
    // this choice. A body kind not listed here leaves the body empty.
    r = Response::problem(Problem(status, "injected", reason_title(status), "Injected fault."),
                          request.path);
  } else if (fault.body == "text") {
    r.content_type = "text/plain; charset=utf-8";
    r.body = "injected fault";
  } else if (fault.body == "json") {
    r.content_type = "application/json";
    r.body = R"({"error":"injected fault"})";
  }
  if (fault.retry_after) r.set_header("Retry-After", *fault.retry_after);
  add_cors_headers(request, r);
  return r;
}

}  // namespace halcyr
