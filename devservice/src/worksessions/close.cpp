/*
 * Moves a session's close along as a state machine stored in the session itself: close_state names
 * the current step, close_step_at tells when it began and close_meta gathers the results.
 * request_close sets these up, and advance_close has to be called repeatedly with the current
 * time; it runs a step's work through complete once that step's interval is over, then moves to
 * the next. A failed step parks the close in "error", from which a new request starts again at the
 * first step.
 */
#include "close.h"

#include <nlohmann/json.hpp>

#include "git.h"
#include "store.h"

namespace halcyr {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string repo_name(const WorkSession& s) { return fs::path(s.repo).filename().string(); }

std::vector<std::string> changed_on_branch(const WorkSession& s) {
  // The three-dot range compares HEAD with the point where the branch left the base, so later
  // commits on the base are not listed.
  const auto r = run_git({"diff", "--name-only", std::string(WorkSessionStore::kBaseBranch) + "...HEAD"}, s.worktree);
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < r.output.size()) {
    auto end = r.output.find('\n', start);
    if (end == std::string::npos) end = r.output.size();
    if (end > start) out.push_back(r.output.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// The work of `step`, done as the step completes. False when it failed.
bool complete(WorkSessionStore& store, WorkSession& s, const std::string& step, TimeMs now) {
  json& steps = s.close_meta["steps"];
  if (step == "committing") {
    run_git({"add", "-A"}, s.worktree);
    const auto staged = run_git({"diff", "--cached", "--name-only"}, s.worktree);
    int files = 0;
    for (char c : staged.output) files += c == '\n';
    // git commit fails when nothing is staged, so a clean worktree skips it and still passes the
    // step.
    if (files > 0) {
      const auto commit = run_git({"commit", "-q", "-m", "Finish " + s.slug}, s.worktree);
      if (commit.exit_code != 0) return false;
    }
    // The branch lives in the service's own repository: committed is pushed there.
    steps["committing"] = {{"repos", json::array({{{"name", repo_name(s)}, {"pushed", true}}})},
                           {"files_committed", files}};
  } else if (step == "opening_mrs") {
    const auto ahead = run_git({"rev-list", "--count", std::string(WorkSessionStore::kBaseBranch) + "..HEAD"}, s.worktree);
    if (ahead.exit_code == 0 && std::stoi(ahead.output) > 0) {
      // The remainder is 0 to 899, which makes the number 100 to 999; the same session id gives
      // the same number on a retry within one run.
      const int iid = 100 + static_cast<int>(std::hash<std::string>{}(s.work_session_id) % 900);
      s.close_meta["merge_requests"][repo_name(s)] = {
          {"url", "https://review.halcyr.invalid/" + repo_name(s) + "/merge_requests/" + std::to_string(iid)},
          {"iid", iid}};
    }
    steps["opening_mrs"] = {{"finished_at", format_iso8601(now)}};
  } else if (step == "publishing") {
    json published = json::object();
    json loose = json::array();
    for (const auto& path : changed_on_branch(s)) {
      if (path.starts_with("notes/") && path.ends_with(".md")) {
        published[path] = {{"status", "published"}};
        loose.push_back(path);
      }
    }
    s.close_meta["published"] = published;
    s.close_meta["loose_artifacts"] = loose;
    s.close_meta["undelivered"] = json::object();
  } else if (step == "teardown") {
    // Comes after the other working steps because they run git inside the worktree.
    store.end_live(s);
    store.remove_worktree(s);
  }
  return true;
}

}  // namespace

const std::vector<std::string>& close_steps() {
  static const std::vector<std::string> steps{"requested", "finishing_turn", "committing", "opening_mrs",
                                              "publishing", "teardown", "done"};
  return steps;
}

int close_step_number(const std::string& step) {
  const auto& steps = close_steps();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i] == step) return static_cast<int>(i);
  }
  return -1;
}

bool close_in_progress(const WorkSession& s) {
  return s.close_state && *s.close_state != "done" && *s.close_state != "error";
}

bool close_cancellable(const WorkSession& s) {
  return s.close_state && (*s.close_state == "requested" || *s.close_state == "finishing_turn");
}

void request_close(WorkSession& s, TimeMs now) {
  if (close_in_progress(s)) return;
  s.close_state = "requested";
  s.close_note.clear();
  // Drops failed_step and the results of a stopped try before starting over.
  s.close_meta = {{"steps", json::object()}};
  s.close_step_at = now;
}

bool cancel_close(WorkSession& s) {
  if (!close_cancellable(s)) return false;
  s.close_state.reset();
  s.close_note.clear();
  s.close_meta = json::object();
  return true;
}

void advance_close(WorkSessionStore& store, WorkSession& s, TimeMs now) {
  // Catches up on overdue steps in one call: from "requested" at 10000 with now at 13200 and no
  // turn waiting, it reaches "finishing_turn" at 11500 and "committing" at 13000, then stops
  // because 200 is under 1500.
  while (close_in_progress(s) && now - s.close_step_at >= kCloseStepMs) {
    const std::string step = *s.close_state;
    // The turn being played finishes first.
    if (step == "finishing_turn" && (s.turn || !s.queued_turns.empty())) return;
    if (s.close_fail_at == step) {
      s.close_state = "error";
      s.close_meta["failed_step"] = step;
      s.close_note = "stopped at " + step + " (injected failure); nothing was deleted";
      return;
    }
    if (!complete(store, s, step, now)) {
      s.close_state = "error";
      s.close_meta["failed_step"] = step;
      s.close_note = step + " failed; nothing was deleted";
      return;
    }
    // close_in_progress has ruled out "done", the last entry, so a next index exists.
    s.close_state = close_steps()[static_cast<std::size_t>(close_step_number(step) + 1)];
    // Adding the interval instead of taking now keeps the schedule independent of how often this
    // is called.
    s.close_step_at += kCloseStepMs;
    if (*s.close_state == "done") s.status = "reaped";
  }
}

}  // namespace halcyr
