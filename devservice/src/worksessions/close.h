#pragma once
// "Close & finish": the session finishes its turn, commits its worktree onto its
// branch, opens a merge request when the branch is ahead, publishes its notes and
// tears its worktree down; each step takes kCloseStepMs of the service clock.
// A close can be cancelled while requested or finishing its turn, and made to
// stop at a chosen step (a test control), leaving everything in place.
#include <string>
#include <vector>

#include "../clock.h"

namespace halcyr {

struct WorkSession;
class WorkSessionStore;

inline constexpr TimeMs kCloseStepMs = 1500;

// requested, finishing_turn, committing, opening_mrs, publishing, teardown, done.
const std::vector<std::string>& close_steps();
// The step's place in that order; -1 for anything else.
int close_step_number(const std::string& step);
bool close_in_progress(const WorkSession& session);
bool close_cancellable(const WorkSession& session);

// Starts a close (a retry when the last one stopped); a close in progress goes on.
void request_close(WorkSession& session, TimeMs now);
// False when the close cannot be cancelled (not requested or finishing its turn).
bool cancel_close(WorkSession& session);
// Moves the close on to where the clock says it is, doing each step's work.
void advance_close(WorkSessionStore& store, WorkSession& session, TimeMs now);

}  // namespace halcyr
