/*
 * Keeps work sessions in memory, grouped by workspace, and gives each one a git worktree and
 * branch on disk. Looking up, listing or creating first makes sure the workspace exists, which
 * builds its repository and seeded session on first use. Discarding ends the live parts of a
 * session and marks it reaped, but its record stays in the list. Clearing the store ends every
 * session before it deletes the folders.
 */
#include "store.h"

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "../http/websocket.h"
#include "git.h"
#include "paths.h"
#include "seed.h"
#include "shell.h"

namespace halcyr {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// The id becomes part of a path that is later deleted recursively. With no dots or slashes
// allowed, it cannot name a parent or a nested folder.
bool is_safe_folder_name(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  }
  return true;
}

}  // namespace

std::size_t WorkSession::attached() const { return shell ? shell->attached() : 0; }

// Expects a JSON object, as value() throws on other kinds. The returned reference lasts only until
// `events` changes again.
const StoredEvent& WorkSession::append(const json& event, TimeMs now) {
  StoredEvent stored;
  stored.seq = head_seq() + 1;
  stored.kind = event.value("type", "");
  stored.created_at = now;
  // Engine text can be cut inside a character (a read's head, a clipped line): such bytes are
  // stored as U+FFFD rather than failing the whole turn.
  stored.payload = event.dump(-1, ' ', false, json::error_handler_t::replace);
  events.push_back(std::move(stored));
  return events.back();
}

void WorkSession::purge(TimeMs now) {
  // The head is read before the events go, so it records how far the removed log reached.
  purged_through = head_seq();
  events.clear();
  transcript_purged_at = now;
}

// Drops closed peers and returns strong references, which stay valid if agent_peers is changed
// during the loop.
std::vector<std::shared_ptr<WebSocketPeer>> WorkSession::live_agents() {
  std::vector<std::shared_ptr<WebSocketPeer>> out;
  std::erase_if(agent_peers, [&](const std::weak_ptr<WebSocketPeer>& w) {
    auto p = w.lock();
    if (!p || !p->is_open()) return true;
    out.push_back(std::move(p));
    return false;
  });
  return out;
}

json work_session_json(const WorkSession& s) {
  json j = {{"work_session_id", s.work_session_id},
            {"slug", s.slug},
            {"status", s.status},
            {"branch", s.branch},
            {"model", s.model},
            {"reasoning_effort", s.reasoning_effort},
            {"project_ref", s.project_ref},
            {"epic_ref", s.epic_ref},
            {"origin", s.origin},
            {"repo", s.repo},
            {"attached", s.attached()},
            {"head_seq", s.head_seq()},
            {"created_at", format_iso8601(s.created_at)}};
  // Only a session with a parent carries these fields. `alive` needs both an active status and a
  // turn in progress, so an idle child reports false.
  if (!s.parent_work_session_id.empty()) {
    j["parent_work_session_id"] = s.parent_work_session_id;
    j["dispatch_task"] = s.dispatch_task;
    j["alive"] = s.status == "active" && static_cast<bool>(s.turn);
  }
  if (s.transcript_purged_at) j["transcript_purged_at"] = format_iso8601(*s.transcript_purged_at);
  // close_state decides for all three fields, so a note or meta set without it is not shown.
  if (s.close_state) {
    j["close_state"] = *s.close_state;
    j["close_note"] = s.close_note;
    j["close_meta"] = s.close_meta;
  }
  return j;
}

WorkSessionStore::WorkSessionStore(std::optional<std::string> data_path)
    : data_path_(std::move(data_path)) {}

// An exception leaving a destructor would end the process, so a failed cleanup is only logged.
WorkSessionStore::~WorkSessionStore() {
  try {
    clear();
  } catch (const std::exception& e) {
    std::cerr << "could not clean up the work sessions: " << e.what() << std::endl;
  }
}

// Chosen on first use and then remembered. A data file at /srv/app/data.db gives
// /srv/app/worksessions; with no data file a fresh temporary folder is made.
fs::path WorkSessionStore::root() {
  if (!root_.empty()) return root_;
  if (data_path_) {
    root_ = fs::path(*data_path_).parent_path() / "worksessions";
    fs::create_directories(root_);
    // An existing folder keeps its old mode through create_directories, so owner-only access is
    // set each time the root is chosen.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::replace);
  } else {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/halcyr-worksessions-XXXXXX";
    // mkdtemp writes the final name over the X characters, so the pattern must be a string it can
    // modify.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder for work sessions");
    root_ = pattern;
    temporary_root_ = true;
  }
  return root_;
}

// Reads root_ directly and does not create it, so root() must have run before; ensure_workspace()
// sees to that.
fs::path WorkSessionStore::workspace_folder(const std::string& workspace_id) const {
  if (!is_safe_folder_name(workspace_id)) throw std::runtime_error("unexpected workspace id");
  return root_ / workspace_id;
}

fs::path WorkSessionStore::repository(const std::string& workspace_id) const {
  return workspace_folder(workspace_id) / "greeter";
}

// The map entry is the sign that a workspace is ready. A git failure throws before the entry is
// made, so the next call starts over from an empty folder.
void WorkSessionStore::ensure_workspace(const std::string& workspace_id, TimeMs now) {
  if (by_workspace_.contains(workspace_id)) return;
  root();
  const fs::path folder = workspace_folder(workspace_id);
  const fs::path repo = folder / "greeter";
  // A folder left by an earlier run of a service with a data file is started afresh:
  // the sessions it belonged to lived in memory.
  fs::remove_all(folder);
  fs::create_directories(folder / "trees");
  fs::create_directories(repo);
  git_or_throw({"init", "-q", "-b", kBaseBranch}, repo);
  write_seed_files(repo);
  git_or_throw({"add", "-A"}, repo);
  // The base branch needs a commit before create() can branch a worktree from it.
  git_or_throw({"commit", "-q", "-m", "Start the greeter"}, repo);
  // Must come before create(), which calls this method again: without the entry the two would call
  // each other without end.
  by_workspace_[workspace_id];

  WorkSession seeded;
  seeded.slug = kSeededSlug;
  seeded.project_ref = "KES";
  seeded.epic_ref = "epic-1";
  seeded.model = "opus";
  // Dated three days back, so the session is older than its first seeded event.
  auto session = create(workspace_id, std::move(seeded), now - 3LL * 24 * 3600 * 1000);
  seed_history(*session, now);
}

// Returns a copy of the list in creation order, reaped sessions included.
std::vector<std::shared_ptr<WorkSession>> WorkSessionStore::list(const std::string& workspace_id,
                                                                 TimeMs now) {
  ensure_workspace(workspace_id, now);
  return by_workspace_[workspace_id];
}

std::shared_ptr<WorkSession> WorkSessionStore::find(const std::string& workspace_id,
                                                    const std::string& slug, TimeMs now) {
  ensure_workspace(workspace_id, now);
  const auto& sessions = by_workspace_[workspace_id];
  // A slug can be reused, so the search runs from the newest session back. The match may be a
  // reaped one, so callers have to look at its status.
  for (auto it = sessions.rbegin(); it != sessions.rend(); ++it) {
    if ((*it)->slug == slug) return *it;
  }
  return nullptr;
}

std::shared_ptr<WorkSession> WorkSessionStore::create(const std::string& workspace_id,
                                                      WorkSession fields, TimeMs now) {
  ensure_workspace(workspace_id, now);
  // Checked before the slug becomes part of a path and a branch name: "seeded-history" gives
  // trees/seeded-history and ws/seeded-history.
  if (!is_valid_slug(fields.slug)) throw std::invalid_argument("invalid slug");
  auto& sessions = by_workspace_[workspace_id];
  const fs::path repo = repository(workspace_id);
  const fs::path tree = workspace_folder(workspace_id) / "trees" / fields.slug;
  // A reaped session may leave its worktree and branch behind: they go before the slug is reused.
  if (fs::exists(tree)) {
    run_git({"worktree", "remove", "--force", tree.string()}, repo);
    fs::remove_all(tree);
    run_git({"worktree", "prune"}, repo);
  }
  const std::string branch = "ws/" + fields.slug;
  // Usually there is no such branch, so a failure here is ignored. It follows the worktree removal
  // because git refuses to delete a branch that is checked out in a worktree.
  run_git({"branch", "-D", branch}, repo);
  // Throws on failure, before the session is stored, so a listed session had its worktree created.
  git_or_throw({"worktree", "add", "-q", "-b", branch, tree.string(), kBaseBranch}, repo);

  auto session = std::make_shared<WorkSession>(std::move(fields));
  // The counter is shared by all workspaces and clear() does not reset it, so an id is not given
  // out twice by one store.
  session->work_session_id = "wsn_" + std::to_string(next_id_++);
  session->workspace_id = workspace_id;
  session->branch = branch;
  session->worktree = tree;
  session->repo = repo.string();
  session->created_at = now;
  session->status = "active";
  sessions.push_back(session);
  return session;
}

bool WorkSessionStore::is_dirty(const WorkSession& session) {
  const auto r = run_git({"status", "--porcelain"}, session.worktree);
  // If git fails the answer is dirty, so discard() refuses rather than deletes. Untracked files
  // count as changes; commits on the branch do not.
  return r.exit_code != 0 || !r.output.empty();
}

bool WorkSessionStore::discard(WorkSession& session, bool remove_worktree, bool force) {
  // Comes before end_live(), so a refusal leaves the session running as it was. This is the only
  // case that returns false.
  if (remove_worktree && !force && fs::exists(session.worktree) && is_dirty(session)) return false;
  end_live(session);
  session.status = "reaped";
  if (remove_worktree) {
    // The parameter hides the method of the same name, so `this->` is required.
    this->remove_worktree(session);
    run_git({"branch", "-D", session.branch}, repository(session.workspace_id));
  }
  return true;
}

// Deletes the folder itself in case git declined, then prunes so that git forgets a worktree whose
// folder is gone.
void WorkSessionStore::remove_worktree(WorkSession& session) {
  const fs::path repo = repository(session.workspace_id);
  run_git({"worktree", "remove", "--force", session.worktree.string()}, repo);
  std::error_code ec;
  fs::remove_all(session.worktree, ec);
  run_git({"worktree", "prune"}, repo);
}

std::vector<std::shared_ptr<WorkSession>> WorkSessionStore::children_of(const WorkSession& parent) {
  std::vector<std::shared_ptr<WorkSession>> out;
  for (const auto& s : by_workspace_[parent.workspace_id]) {
    if (s->parent_work_session_id == parent.work_session_id && s->status != "reaped") out.push_back(s);
  }
  return out;
}

void WorkSessionStore::end_live(WorkSession& session) {
  // The generation moves on and the queue is emptied before the cancel, so anything cancel() sets
  // off sees the new number and no waiting turn.
  ++session.turn_generation;
  session.queued_turns.clear();
  if (session.turn) session.turn->cancel();
  session.turn.reset();
  for (auto& peer : session.live_agents()) peer->close(4404, "session gone");
  session.agent_peers.clear();
  // Moving the pointer out leaves session.shell null while stop() runs, so callbacks no longer
  // find the old shell there. The shell keeps itself alive until its child is reaped.
  if (auto shell = std::move(session.shell)) shell->stop(4404);
}

void WorkSessionStore::clear() {
  for (auto& [id, sessions] : by_workspace_) {
    for (auto& s : sessions) end_live(*s);
  }
  by_workspace_.clear();
  if (!root_.empty()) {
    std::error_code ec;
    // A temporary root goes completely and is forgotten, so a later root() makes a new one. A root
    // beside a data file stays and only its contents are deleted.
    if (temporary_root_) {
      fs::remove_all(root_, ec);
      root_.clear();
      temporary_root_ = false;
    } else {
      for (const auto& entry : fs::directory_iterator(root_, ec)) fs::remove_all(entry.path(), ec);
    }
  }
}

}  // namespace halcyr
