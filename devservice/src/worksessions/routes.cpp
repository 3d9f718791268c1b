// Work sessions of the workspace: create, list, detail, discard, reopen, model
// and depth; the worktree's files, content and uploads; stored events; the
// agent and attach channels (WebSocket upgrades that pass the same guard, token
// and membership checks as every route); and the test controls that misbehave
// on purpose (drop sockets, a quiet engine, raw lines, refused turns).
#include <algorithm>

#include "../app.h"
#include "../base64.h"
#include "../http/request_guard.h"
#include "../http/server.h"
#include "../json_body.h"
#include "../problem.h"
#include "../routes/routes.h"
#include "../store/workspaces.h"
#include "channels.h"
#include "close.h"
#include "git.h"
#include "history.h"
#include "files.h"
#include "frames.h"
#include "paths.h"
#include "shell.h"
#include "store.h"

namespace halcyr {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr std::size_t kDefaultFileLimit = 200;
constexpr std::size_t kMaxFileLimit = 1000;
// Byte counts for one file read: 512 KiB unless the client asks otherwise, 2 MiB at most.
constexpr std::size_t kDefaultMaxBytes = 524288;
constexpr std::size_t kMaxMaxBytes = 2097152;
constexpr std::size_t kDefaultEventLimit = 100;
constexpr std::size_t kMaxEventLimit = 1000;
// The refusal text in upload spells this number out, so change both together.
constexpr std::size_t kMaxUploadFiles = 20;
// Decoded bytes of one upload request (its Base64 body may be up to kMaxUploadBodyBytes).
constexpr std::size_t kMaxUploadBytes = 16 * 1024 * 1024;

// The role is looked up on each call, and having no role counts the same as being a viewer.
// Changing handlers call this first, so a viewer is refused before the session is looked up or the
// body is read.
void require_writer(App& app, const Request& request) {
  const auto role = Workspaces(app.db()).role_of(request.workspace_id, request.sub);
  if (!role || *role == "viewer") throw forbidden("Viewers cannot change work sessions in this workspace.");
}

// A parameter that is present but empty ("?limit=") counts as absent, so callers need to handle
// only one case.
std::optional<std::string> query_text(const Request& request, const char* name) {
  auto it = request.query.find(name);
  if (it == request.query.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

// Out-of-range values are refused, not clamped: with a maximum of 1000, "1001" and "0" are both
// errors. The digit parser also turns away signs, spaces and decimals, and its 18-digit cap keeps
// the comparison free of overflow.
std::size_t query_count(const Request& request, const char* name, std::size_t fallback, std::size_t max) {
  const auto text = query_text(request, name);
  if (!text) return fallback;
  const auto value = parse_after_seq(*text);
  if (!value || *value < 1 || static_cast<std::size_t>(*value) > max) {
    throw validation_failed({{json::array({"query", name}), "must be an integer from 1 to " + std::to_string(max)}});
  }
  return static_cast<std::size_t>(*value);
}

// The session a path names, unless it is reaped (gone for every reader).
std::shared_ptr<WorkSession> session_of(App& app, const Request& request) {
  const std::string& slug = request.params.at("slug");
  std::shared_ptr<WorkSession> s;
  // A malformed slug never reaches the store; it leaves `s` null and gets the same not-found
  // answer as an unknown one.
  if (is_valid_slug(slug)) s = app.work_sessions().find(request.workspace_id, slug, app.clock().now());
  // Runs before the status test, so a session that this call moves to reaped is already reported
  // as gone in the same request.
  if (s) advance_close(app.work_sessions(), *s, app.clock().now());
  if (!s || s->status == "reaped") throw not_found("There is no work session " + slug + " in this workspace.");
  return s;
}

// A branch of the workspace's repository against the base: commits ahead and behind, last subject.
json branch_json(const fs::path& repo, const std::string& branch, bool current) {
  // The zero counts stay in the answer when the branches cannot be compared.
  json j = {{"name", branch}, {"current", current}, {"ahead", 0}, {"behind", 0}, {"subject", ""}};
  // With three dots, the left count is commits only on the base and the right one commits only on
  // the branch. Output "2", a tab and "5" therefore means 2 behind and 5 ahead; stoi stops at the
  // final newline.
  const auto counts = run_git({"rev-list", "--left-right", "--count",
                               std::string(WorkSessionStore::kBaseBranch) + "..." + branch}, repo);
  if (counts.exit_code == 0) {
    const auto tab = counts.output.find('\t');
    if (tab != std::string::npos) {
      j["behind"] = std::stoi(counts.output.substr(0, tab));
      j["ahead"] = std::stoi(counts.output.substr(tab + 1));
    }
  }
  // The trailing "--" makes git read the name before it as a revision, never as a file path.
  auto subject = run_git({"log", "-1", "--format=%s", branch, "--"}, repo).output;
  while (!subject.empty() && subject.back() == '\n') subject.pop_back();
  j["subject"] = subject;
  return j;
}

json child_json(const WorkSession& c) {
  // A child counts as alive only while it is active and has work: a turn in hand or at least one
  // queued. An idle active child reports false.
  return {{"work_session_id", c.work_session_id}, {"slug", c.slug}, {"dispatch_task", c.dispatch_task},
          {"alive", c.status == "active" && (c.turn || !c.queued_turns.empty())},
          {"attached", c.attached()}, {"status", c.status}, {"origin", c.origin}, {"repo", c.repo}};
}

json branches_of(App& app, const WorkSession& s) {
  const fs::path repo = app.work_sessions().repository(s.workspace_id);
  // The session's own branch comes first and is the one marked current; its children's branches
  // follow. Each entry costs two git runs, so the time grows with the number of children.
  json out = json::array({branch_json(repo, s.branch, true)});
  for (const auto& c : app.work_sessions().children_of(s)) out.push_back(branch_json(repo, c->branch, false));
  return out;
}

// Starts a child session that works on one task. The child takes its project, epic and model from
// the parent, the parent's event stream gets a note about it, and the task is queued as the
// child's first turn.
Response dispatch(App& app, Request& request) {
  require_writer(app, request);
  auto parent = session_of(app, request);
  const json body = read_json_object(request);
  BodyFields fields(body);
  auto task = fields.text("task", true, 4000);
  if (task && trim(*task).empty()) fields.fail("task", "must not be empty");
  // The later uses of *task rely on finish() not returning when a field has failed.
  fields.finish();
  WorkSession child;
  // Leaves room in the 64-character slug limit: 50 + 4 for "-bg-" + up to 10 digits of an int is
  // exactly 64.
  const std::string base = parent->slug.substr(0, 50);
  // Numbering resumes after the last one used and skips names still held by a session that is not
  // reaped. If "fix" has dispatched 2 and "fix-bg-3" exists, the child becomes "fix-bg-4" and the
  // counter moves to 4.
  for (int n = parent->dispatched + 1;; ++n) {
    child.slug = base + "-bg-" + std::to_string(n);
    auto existing = app.work_sessions().find(request.workspace_id, child.slug, app.clock().now());
    if (!existing || existing->status == "reaped") {
      parent->dispatched = n;
      break;
    }
  }
  child.origin = "dispatch";
  child.parent_work_session_id = parent->work_session_id;
  child.dispatch_task = trim(*task);
  child.project_ref = parent->project_ref;
  child.epic_ref = parent->epic_ref;
  child.model = parent->model;
  auto made = app.work_sessions().create(request.workspace_id, std::move(child), app.clock().now());
  publish(*parent, {{"type", "meta"}, {"text", "Dispatched " + made->slug + ": " + made->dispatch_task}}, app.clock().now());
  // Queued after the session is created and the parent has been told, so the notice on the parent
  // is published before the child's turn is queued.
  queue_turn(app, made, made->dispatch_task, app.executor());
  json answer = work_session_json(*made);
  return Response::json(201, answer);
}

// Adds a scenario to the session's tracker by publishing an event. The list itself is not touched
// here; the event carries the complete scenario as its snapshot, and the client gets the same
// object back.
Response add_note(App& app, Request& request) {
  require_writer(app, request);
  auto s = session_of(app, request);
  const json body = read_json_object(request);
  BodyFields fields(body);
  auto note = fields.text("note", true, 2000);
  if (note && trim(*note).empty()) fields.fail("note", "must not be empty");
  fields.finish();
  // Numbers follow the current length of the list: with two scenarios present the new one is
  // "sc-3" with ordinal 3.
  const int ordinal = static_cast<int>(s->scenarios.size()) + 1;
  const json scenario = {{"id", "sc-" + std::to_string(ordinal)}, {"title", trim(*note)}, {"status", "formulating"},
                         {"ordinal", ordinal}, {"created_at", format_iso8601(app.clock().now())}};
  publish(*s, {{"type", "session_tracker"}, {"section", "scenario"}, {"version", 1}, {"snapshot", scenario}},
          app.clock().now());
  return Response::json(201, scenario);
}

Response artifacts(App& app, Request& request) {
  auto s = session_of(app, request);
  json list = json::array();
  std::uint64_t total = 0;
  for (const auto& e : changed_entries(s->worktree, WorkSessionStore::kBaseBranch)) {
    // A deleted file is a change against the base branch, but there is nothing left to offer, so
    // it adds neither an entry nor bytes to the total.
    if (e.change == "deleted") continue;
    list.push_back({{"path", e.path}, {"size_bytes", e.size_bytes}});
    total += e.size_bytes;
  }
  return Response::json(200, {{"available", true}, {"artifacts", list}, {"total_bytes", total}});
}

// Reads a field of at most 200 characters, trimmed. Missing and blank both come back as an empty
// string, and the caller decides what that means: create falls back to a default model, while
// set_model refuses it.
std::string short_text(BodyFields& fields, const char* name, bool required) {
  auto value = fields.text(name, required, 200);
  if (!value) return {};
  *value = trim(*value);
  // Checked after trimming, so a line break at the end of the input does no harm where trim
  // removes it, while one in the middle is refused.
  if (has_control_characters(*value)) fields.fail(name, "must not contain control characters");
  return *value;
}

Response create(App& app, Request& request) {
  require_writer(app, request);
  const json body = read_json_object(request);
  BodyFields fields(body);
  auto slug = fields.text("slug", true, 64);
  if (slug && !is_valid_slug(*slug)) fields.fail("slug", "must be 1 to 64 of a-z, 0-9 and -");
  WorkSession draft;
  draft.project_ref = short_text(fields, "project", false);
  draft.epic_ref = short_text(fields, "epic", false);
  draft.model = short_text(fields, "model", false);
  if (draft.model.empty()) draft.model = "opus";
  fields.finish();
  draft.slug = *slug;
  // A reaped session does not hold its slug, so the name can be used again; a session in any other
  // state gives the conflict.
  if (auto existing = app.work_sessions().find(request.workspace_id, draft.slug, app.clock().now());
      existing && existing->status != "reaped") {
    throw Problem(409, "slug-taken", "Conflict", "A work session named " + draft.slug + " already exists.");
  }
  auto s = app.work_sessions().create(request.workspace_id, std::move(draft), app.clock().now());
  return Response::json(201, work_session_json(*s));
}

Response discard(App& app, Request& request) {
  require_writer(app, request);
  auto s = session_of(app, request);
  // Only the exact text "true" switches these on. Leaving one out, or sending "1", means false, so
  // an odd value never leads to the destructive choice.
  const bool remove = query_text(request, "removeWorktree") == "true";
  const bool force = query_text(request, "force") == "true";
  // A false result means the store declined because of uncommitted changes; the client may repeat
  // the request with force.
  if (!app.work_sessions().discard(*s, remove, force)) {
    throw Problem(409, "worktree-dirty", "Conflict",
                  "The worktree of " + s->slug + " has uncommitted changes; discard it with force to lose them.");
  }
  return Response::no_content();
}

Response set_model(App& app, Request& request) {
  require_writer(app, request);
  auto s = session_of(app, request);
  const json body = read_json_object(request);
  BodyFields fields(body);
  const std::string model = short_text(fields, "model", true);
  // Tests for presence first, so an absent field gets only the error from the required check and
  // not a second one about being empty.
  if (fields.has("model") && model.empty()) fields.fail("model", "must not be empty");
  fields.finish();
  // Assigned only after finish(), so a rejected request leaves the session as it was.
  s->model = model;
  return Response::json(200, work_session_json(*s));
}

Response set_depth(App& app, Request& request) {
  require_writer(app, request);
  auto s = session_of(app, request);
  const json body = read_json_object(request);
  BodyFields fields(body);
  auto depth = fields.text("reasoning_effort", true, 16);
  // The accepted values are listed both here and in the message, so a new level has to be added to
  // both.
  if (depth && *depth != "std" && *depth != "think" && *depth != "ultra") {
    fields.fail("reasoning_effort", "must be std, think or ultra");
  }
  fields.finish();
  s->reasoning_effort = *depth;
  return Response::json(200, work_session_json(*s));
}

// Separates two failures. A path with a bad form is a validation error; one that is well formed
// but missing, outside the root or inside ".git" gets the same not-found answer, so the reply does
// not tell these cases apart.
fs::path confined_or_throw(const WorkSession& s, const std::string& path) {
  if (!is_relative_worktree_path(path)) {
    throw validation_failed({{json::array({"query", "path"}),
                              "must be a path inside the worktree (relative, no . or .. segments)"}});
  }
  auto real = confined_path(s.worktree, path);
  if (!real) throw not_found("There is no " + (path.empty() ? std::string("worktree") : path) + " in the worktree.");
  return *real;
}

Response list_files(App& app, Request& request) {
  auto s = session_of(app, request);
  const std::size_t limit = query_count(request, "limit", kDefaultFileLimit, kMaxFileLimit);
  const std::string after = query_text(request, "after").value_or("");
  std::vector<WorktreeEntry> entries;
  // The changed listing covers the whole worktree and wins over a `path` parameter, which is then
  // not even read.
  if (query_text(request, "changed") == "1") {
    entries = changed_entries(s->worktree, WorkSessionStore::kBaseBranch);
  } else {
    const std::string relative = query_text(request, "path").value_or("");
    const fs::path folder = confined_or_throw(*s, relative);
    // The path exists by now, since resolving it needs that, so what remains is to tell a folder
    // from a file.
    if (!fs::is_directory(folder)) {
      throw validation_failed({{json::array({"query", "path"}), "must name a folder"}});
    }
    entries = list_folder(relative, folder);
  }
  json out = json::array();
  // Both listings go through the same paging, so `after` and `limit` apply to changed files as
  // well as to folders.
  for (const auto& e : page_entries(std::move(entries), after, limit).entries) {
    json j = {{"path", e.path}, {"is_dir", e.is_dir}, {"size_bytes", e.size_bytes}};
    // The key is left out, not sent empty, for entries without a change.
    if (!e.change.empty()) j["change"] = e.change;
    out.push_back(std::move(j));
  }
  return Response::json(200, {{"entries", out}});
}

Response file_content(App& app, Request& request) {
  auto s = session_of(app, request);
  const auto path = query_text(request, "path");
  // Unlike list_files, where a missing path means the root, a file read has no sensible default.
  if (!path) throw validation_failed({{json::array({"query", "path"}), "is required"}});
  const std::size_t max_bytes = query_count(request, "max_bytes", kDefaultMaxBytes, kMaxMaxBytes);
  const fs::path file = confined_or_throw(*s, *path);
  if (!fs::is_regular_file(file)) throw validation_failed({{json::array({"query", "path"}), "must name a file"}});
  FileContent content = read_worktree_file(file, max_bytes);
  Response r;
  r.status = 200;
  r.content_type = content.content_type;
  r.body = std::move(content.bytes);
  // Size, truncation and the binary flag travel as headers because the body is the raw file
  // content and has no room for them.
  r.set_header("x-file-size", std::to_string(content.size));
  r.set_header("x-file-truncated", content.truncated ? "true" : "false");
  r.set_header("x-file-binary", content.binary ? "true" : "false");
  // Worktree content is the model's and the repository's, never this origin's page.
  r.set_header("Content-Security-Policy", "sandbox; default-src 'none'");
  // Together with the attachment line this stops a browser from guessing another type, such as
  // HTML, and makes it save the content instead of showing it.
  r.set_header("X-Content-Type-Options", "nosniff");
  r.set_header("Content-Disposition", "attachment");
  r.set_header("Cache-Control", "no-store");
  return r;
}

// Works in two passes: every file is checked and decoded in memory first, and only then is
// anything stored. One bad entry or an oversized total therefore leaves the worktree untouched.
Response upload(App& app, Request& request) {
  require_writer(app, request);
  auto s = session_of(app, request);
  const json body = read_json_object(request);
  if (!body.contains("files") || !body["files"].is_array() || body["files"].empty() ||
      body["files"].size() > kMaxUploadFiles) {
    throw validation_failed({{json::array({"body", "files"}), "must be a list of 1 to 20 files"}});
  }
  std::vector<FieldError> errors;
  std::vector<std::pair<std::string, std::string>> decoded;
  std::size_t total = 0;
  for (std::size_t i = 0; i < body["files"].size(); ++i) {
    const json& f = body["files"][i];
    // Names the exact field in the error, index included, as in body, files, 2, data_b64.
    const auto loc = [&](const char* field) { return json::array({"body", "files", i, field}); };
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || f["name"].get<std::string>().empty()) {
      errors.push_back({loc("name"), "is required"});
      // Goes on to the next file, so one answer lists the problems of every faulty entry.
      continue;
    }
    std::string bytes;
    if (!f.contains("data_b64") || !f["data_b64"].is_string() || !base64_decode(f["data_b64"].get<std::string>(), bytes)) {
      errors.push_back({loc("data_b64"), "must be Base64"});
      continue;
    }
    // Counts decoded bytes, which are about three quarters of the Base64 text that carried them.
    total += bytes.size();
    decoded.emplace_back(f["name"].get<std::string>(), std::move(bytes));
  }
  if (!errors.empty()) throw validation_failed(errors);
  if (total > kMaxUploadBytes) {
    throw Problem(413, "too-large", "Payload Too Large",
                  "Uploads may hold at most " + std::to_string(kMaxUploadBytes / (1024 * 1024)) + " MiB at once.");
  }
  json written = json::array();
  for (const auto& [name, bytes] : decoded) written.push_back(store_upload(s->worktree, name, bytes));
  return Response::json(200, {{"written", written}});
}

Response events(App& app, Request& request) {
  auto s = session_of(app, request);
  const auto after = parse_after_seq(query_text(request, "after_seq").value_or(""));
  if (!after) throw validation_failed({{json::array({"query", "after_seq"}), "must be a whole number"}});
  const std::size_t limit = query_count(request, "limit", kDefaultEventLimit, kMaxEventLimit);
  // A binary search, so events must be ordered by rising seq. It finds the first one greater than
  // the given number: with events 1 to 5 and after_seq 3, the page starts at 4. The default of 0
  // starts with the first event.
  auto it = std::upper_bound(s->events.begin(), s->events.end(), *after,
                             [](std::int64_t seq, const StoredEvent& e) { return seq < e.seq; });
  json out = json::array();
  for (; it != s->events.end() && out.size() < limit; ++it) {
    // The payload is sent as a JSON string holding the stored text, so the client has to parse it
    // once more; event_frame, by contrast, embeds it as an object.
    out.push_back({{"seq", it->seq}, {"kind", it->kind}, {"created_at", format_iso8601(it->created_at)}, {"payload", it->payload}});
  }
  // A client can compare head_seq with the last seq it received to see whether more events remain.
  return Response::json(200, {{"events", out}, {"head_seq", s->head_seq()}});
}

// The terminal channels: an upgrade whose token and membership were accepted.
Response channel(App& app, Request& request, bool attach) {
  // A request without the upgrade gets an ordinary HTTP error. The refusals further down are set
  // on the upgrade response instead, as a close code and a reason.
  if (!is_websocket_upgrade(request)) {
    throw Problem(426, "upgrade-required", "Upgrade Required", "This address speaks WebSocket only.")
        .with_header("Upgrade", "websocket");
  }
  Response r;
  r.websocket_subprotocol = kTerminalSubprotocol;
  const std::string slug = query_text(request, "session").value_or("");
  std::shared_ptr<WorkSession> s;
  // This lookup does not go through session_of, because a missing session must end in a close code
  // here and not in a not-found problem. It is also stricter: a dormant session is refused too.
  if (is_valid_slug(slug)) s = app.work_sessions().find(request.workspace_id, slug, app.clock().now());
  if (!s || s->status != "active") {
    r.websocket_refusal = kCloseGone;
    r.websocket_refusal_reason = "session gone";
    return r;
  }
  // The role matters to both channels, but differently. Attaching needs a writer, while a viewer
  // may still open the agent channel, which is told through its last argument that this client
  // cannot write.
  const auto role = Workspaces(app.db()).role_of(request.workspace_id, request.sub);
  if (attach && (!role || *role == "viewer")) {
    // A shell is a write: viewers never get one.
    r.websocket_refusal = kCloseUnauthorized;
    r.websocket_refusal_reason = "viewers cannot open a shell";
    return r;
  }
  if (attach) {
    r.websocket = attach_channel(s);
  } else {
    const auto after = parse_after_seq(query_text(request, "after_seq").value_or(""));
    // An unreadable after_seq counts as 0 here, whereas the events route answers it with a
    // validation error.
    r.websocket = agent_channel(app, s, after.value_or(0), role && *role != "viewer");
  }
  return r;
}

// Test controls: misbehave on purpose.
Response control(App& app, Request& request) {
  const json body = read_json_object(request);
  BodyFields fields(body);
  auto workspace = fields.text("workspace", true, 64);
  auto action = fields.text("action", true, 16);
  auto line = fields.text("line", false, 100000);
  auto reason = fields.text("reason", false, 100);
  auto channel = fields.text("channel", false, 16);
  auto step = fields.text("step", false, 32);
  // Each name needs a branch in the chain below and a mention in the message under it.
  static const std::vector<std::string> actions{"drop", "quiet", "speak", "raw", "refuse", "accept", "end-shell", "fail-close", "purge"};
  if (action && std::find(actions.begin(), actions.end(), *action) == actions.end()) {
    fields.fail("action", "must be drop, quiet, speak, raw, refuse, accept, end-shell, fail-close or purge");
  }
  if (action == "raw" && !line) fields.fail("line", "is required for raw");
  // The step is tested for presence before it is read. "done" is ruled out by name because a close
  // cannot fail at its end state.
  if (action == "fail-close" && (!step || close_step_number(*step) < 1 || *step == "done")) {
    fields.fail("step", "must be a close step from finishing_turn to teardown");
  }
  fields.finish();
  // Asks the store directly, with the workspace taken from the body. The close is not advanced and
  // the reaped status is not tested, so looking at a session here does not move its close forward.
  auto s = app.work_sessions().find(*workspace, request.params.at("slug"), app.clock().now());
  if (!s) throw not_found("There is no work session " + request.params.at("slug") + ".");
  if (*action == "drop") {
    // Cut without a close frame, as a lost network would.
    if (channel != "attach") for (auto& p : s->live_agents()) p->drop();
    // An absent channel differs from both names, so a drop without one cuts the agents and the
    // shell alike. "agent" spares the shell and "attach" spares the agents.
    if (channel != "agent" && s->shell) s->shell->drop_all();
  } else if (*action == "quiet") {
    s->quiet = true;
  } else if (*action == "speak") {
    s->quiet = false;
  } else if (*action == "raw") {
    send_raw_line(*s, *line);
  } else if (*action == "refuse") {
    // Stays in force until "accept" clears it; without a reason the text is "restarting".
    s->refusing = reason.value_or("restarting");
  } else if (*action == "accept") {
    s->refusing.reset();
  } else if (*action == "fail-close") {
    s->close_fail_at = *step;
  } else if (*action == "purge") {
    s->purge(app.clock().now());
  } else if (*action == "end-shell") {
    // Typed into the shell as a user would, so it ends by its own exit with code 3. Without a
    // shell nothing happens and the request still succeeds.
    if (s->shell) s->shell->input("exit 3\n");
  }
  return Response::json(200, work_session_json(*s));
}

}  // namespace

// The handlers hold `app` by reference, so it must outlive the router. Access is declared per
// route, while the stricter writer check sits inside the handlers that change something.
void add_work_session_routes(Router& router, App& app) {
  router.add("GET", "/v1/work-sessions", Access::workspace, [&app](Request& request) {
    json out = json::array();
    for (const auto& s : app.work_sessions().list(request.workspace_id, app.clock().now())) {
      // As in session_of, the close is advanced before the status is read, so the list and the
      // detail route agree on which sessions are gone.
      advance_close(app.work_sessions(), *s, app.clock().now());
      if (s->status != "reaped") out.push_back(work_session_json(*s));
    }
    return Response::json(200, {{"sessions", out}});
  });
  router.add("POST", "/v1/work-sessions", Access::workspace, [&app](Request& r) { return create(app, r); });
  router.add("GET", "/v1/work-sessions/{slug}", Access::workspace,
             [&app](Request& r) { return Response::json(200, work_session_json(*session_of(app, r))); });
  router.add("DELETE", "/v1/work-sessions/{slug}", Access::workspace, [&app](Request& r) { return discard(app, r); });
  router.add("POST", "/v1/work-sessions/{slug}/reopen", Access::workspace, [&app](Request& r) {
    require_writer(app, r);
    auto s = session_of(app, r);
    // Only a dormant session changes. For any other state the call succeeds and returns the
    // session as it is, so repeating it does no harm.
    if (s->status == "dormant") s->status = "active";
    return Response::json(200, work_session_json(*s));
  });
  router.add("POST", "/v1/work-sessions/{slug}/model", Access::workspace, [&app](Request& r) { return set_model(app, r); });
  router.add("POST", "/v1/work-sessions/{slug}/reasoning-effort", Access::workspace,
             [&app](Request& r) { return set_depth(app, r); });
  router.add("GET", "/v1/work-sessions/{slug}/files", Access::workspace, [&app](Request& r) { return list_files(app, r); });
  router.add("POST", "/v1/work-sessions/{slug}/files", Access::workspace, [&app](Request& r) { return upload(app, r); });
  router.add("GET", "/v1/work-sessions/{slug}/files/content", Access::workspace,
             [&app](Request& r) { return file_content(app, r); });
  router.add("GET", "/v1/work-sessions/{slug}/events", Access::workspace, [&app](Request& r) { return events(app, r); });

  router.add("POST", "/v1/work-sessions/{slug}/close", Access::workspace, [&app](Request& r) {
    require_writer(app, r);
    auto s = session_of(app, r);
    // The answer describes the session right after the request was recorded; later reads through
    // session_of or the list carry the close forward.
    request_close(*s, app.clock().now());
    return Response::json(200, work_session_json(*s));
  });
  router.add("POST", "/v1/work-sessions/{slug}/close/cancel", Access::workspace, [&app](Request& r) {
    require_writer(app, r);
    auto s = session_of(app, r);
    // A false result means the close has gone too far to be called off, which the client sees as a
    // conflict.
    if (!cancel_close(*s)) {
      throw Problem(409, "close-not-cancellable", "Conflict",
                    "The close of " + s->slug + " can no longer be cancelled: it is past finishing its turn.");
    }
    return Response::json(200, work_session_json(*s));
  });
  router.add("GET", "/v1/work-sessions/{slug}/branches", Access::workspace, [&app](Request& r) {
    auto s = session_of(app, r);
    return Response::json(200, {{"branches", branches_of(app, *s)}});
  });
  router.add("GET", "/v1/work-sessions/{slug}/graph", Access::workspace, [&app](Request& r) {
    auto s = session_of(app, r);
    json children = json::array();
    // Children appear twice in the answer: here with their state, and in `branches` with their
    // commit counts.
    for (const auto& c : app.work_sessions().children_of(*s)) children.push_back(child_json(*c));
    return Response::json(200, {{"base", WorkSessionStore::kBaseBranch}, {"branches", branches_of(app, *s)}, {"children", children}});
  });
  router.add("POST", "/v1/work-sessions/{slug}/dispatch", Access::workspace, [&app](Request& r) { return dispatch(app, r); });
  router.add("GET", "/v1/work-sessions/{slug}/tracker", Access::workspace, [&app](Request& r) {
    auto s = session_of(app, r);
    if (!s->tracker) throw not_found("The work session " + s->slug + " has no tracker yet.");
    // Works on a copy, so adding the scenarios for the answer does not write them into the stored
    // tracker.
    json t = *s->tracker;
    t["scenarios"] = s->scenarios;
    return Response::json(200, t);
  });
  router.add("POST", "/v1/work-sessions/{slug}/tracker/notes", Access::workspace, [&app](Request& r) { return add_note(app, r); });
  router.add("GET", "/v1/work-sessions/{slug}/artifacts", Access::workspace, [&app](Request& r) { return artifacts(app, r); });
  router.add("GET", "/v1/work-sessions/{slug}/timeline", Access::workspace, [&app](Request& r) {
    auto s = session_of(app, r);
    // A missing value parses as 0, which timeline takes as no upper bound, so the first call gets
    // the newest page. Sending back next_before_seq as before_seq fetches the next older one.
    const auto before = parse_after_seq(query_text(r, "before_seq").value_or(""));
    if (!before) throw validation_failed({{json::array({"query", "before_seq"}), "must be a whole number"}});
    const TimelinePage page = timeline(*s, *before, query_count(r, "limit", 60, 500));
    return Response::json(200, {{"entries", page.entries}, {"next_before_seq", page.next_before_seq}});
  });
  router.add("GET", "/v1/work-sessions/{slug}/search", Access::workspace, [&app](Request& r) {
    auto s = session_of(app, r);
    // Trimmed before the length test, so a query of blanks is refused as empty. An empty one must
    // not get through: the exact lane would find it in every text.
    const std::string query = trim(query_text(r, "query").value_or(""));
    const std::string mode = query_text(r, "mode").value_or("exact");
    // Query and mode are checked together so one answer can report both; a bad limit is reported
    // only once these pass.
    std::vector<FieldError> errors;
    if (query.empty() || query.size() > 500) errors.push_back({json::array({"query", "query"}), "must be 1 to 500 characters"});
    if (mode != "exact" && mode != "semantic") errors.push_back({json::array({"query", "mode"}), "must be exact or semantic"});
    if (!errors.empty()) throw validation_failed(errors);
    const std::size_t limit = query_count(r, "limit", 25, 100);
    return Response::json(200, {{"hits", search_history(*s, query, mode == "semantic", limit)}});
  });

  // Both channels share one handler; the flag selects the shell, with its writer check, or the
  // agent stream.
  router.add("GET", "/v1/terminal/agent", Access::workspace, [&app](Request& r) { return channel(app, r, false); });
  router.add("GET", "/v1/terminal/attach", Access::workspace, [&app](Request& r) { return channel(app, r, true); });

  // Carries its own access class, not the workspace one, which is why control reads the workspace
  // from the request body.
  router.add("POST", "/_dev/work-sessions/{slug}/control", Access::test_control,
             [&app](Request& r) { return control(app, r); });
}

}  // namespace halcyr
