#pragma once
// Work sessions of each workspace, held in memory for the life of the process:
// the record, its stored engine events and its git worktree (one branch per
// session in a repository the service seeds per workspace under its data folder),
// and the live side (agent sockets, the shell, the turn being played).
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "../clock.h"
#include "../http/websocket.h"

namespace halcyr {

class Shell;

struct StoredEvent {
  std::int64_t seq = 0;
  std::string kind;  // the event's `type`
  TimeMs created_at = 0;
  std::string payload;  // the engine event as JSON text
};

struct WorkSession {
  std::string work_session_id;
  std::string workspace_id;
  std::string slug;
  std::string status = "active";  // active | dormant | reaped
  std::string branch;
  std::string model = "opus";
  std::string reasoning_effort = "std";
  std::string project_ref, epic_ref;
  std::string origin = "direct";
  std::string parent_work_session_id;
  std::string dispatch_task;
  std::string repo;
  TimeMs created_at = 0;
  std::optional<TimeMs> transcript_purged_at;
  std::optional<std::string> close_state;
  std::string close_note;
  nlohmann::json close_meta = nlohmann::json::object();
  TimeMs close_step_at = 0;                 // when the current close step began
  std::optional<std::string> close_fail_at;  // a step at which the close is made to stop (test control)
  // The tracker, once the engine or a note started one; scenarios ordered as added.
  std::optional<nlohmann::json> tracker;
  nlohmann::json scenarios = nlohmann::json::array();
  int dispatched = 0;  // background sessions this one started
  std::filesystem::path worktree;

  std::vector<StoredEvent> events;  // seq increasing, from 1
  std::int64_t purged_through = 0;  // the last seq cut by a purge: numbering goes on after it

  // Live side.
  std::vector<std::weak_ptr<WebSocketPeer>> agent_peers;
  std::shared_ptr<Shell> shell;                        // while a client is attached
  std::shared_ptr<boost::asio::steady_timer> turn;     // the turn being played, if any
  std::uint64_t turn_generation = 0;                   // bumped to abandon a turn
  std::deque<std::string> queued_turns;                // user turns waiting for the engine
  int turns_played = 0;
  bool quiet = false;                  // the engine takes turns and says nothing
  std::optional<std::string> refusing;  // turns are refused with this reason

  std::int64_t head_seq() const { return events.empty() ? purged_through : events.back().seq; }
  // Cuts every stored event; later events keep counting from the head.
  void purge(TimeMs now);
  std::size_t attached() const;
  // Stores an event with the next seq.
  const StoredEvent& append(const nlohmann::json& event, TimeMs now);
  // The agent sockets still open.
  std::vector<std::shared_ptr<WebSocketPeer>> live_agents();
};

// The record as list, detail and mutation answers give it.
nlohmann::json work_session_json(const WorkSession& session);

class WorkSessionStore {
 public:
  // `data_path` is the service's database file (its folder holds the repositories);
  // without one (an in-memory service) a private temporary folder is used and removed.
  explicit WorkSessionStore(std::optional<std::string> data_path);
  ~WorkSessionStore();
  WorkSessionStore(const WorkSessionStore&) = delete;
  WorkSessionStore& operator=(const WorkSessionStore&) = delete;

  // The sessions of a workspace, seeding the workspace's repository and its
  // seeded session on first use. Reaped ones included.
  std::vector<std::shared_ptr<WorkSession>> list(const std::string& workspace_id, TimeMs now);
  // A session of the workspace by slug (the newest with that slug); nullptr when none.
  std::shared_ptr<WorkSession> find(const std::string& workspace_id, const std::string& slug,
                                    TimeMs now);
  // A new session with its branch and worktree; the slug must be valid and free
  // (a reaped slug is free again).
  std::shared_ptr<WorkSession> create(const std::string& workspace_id, WorkSession fields, TimeMs now);
  // Marks the session reaped and ends its live side; with `remove_worktree` the
  // worktree and its branch go too. Returns false when the worktree has
  // uncommitted changes and `force` is not set.
  bool discard(WorkSession& session, bool remove_worktree, bool force);
  // True when the worktree has uncommitted changes.
  bool is_dirty(const WorkSession& session);
  // The base branch of the workspace's repository.
  static constexpr const char* kBaseBranch = "main";
  std::filesystem::path repository(const std::string& workspace_id) const;

  // Ends every live side and forgets every session and repository.
  void clear();
  // Ends the session's turn, agent sockets (close code 4404) and shell.
  void end_live(WorkSession& session);
  // Removes the worktree (the branch stays).
  void remove_worktree(WorkSession& session);
  // The sessions `parent` dispatched.
  std::vector<std::shared_ptr<WorkSession>> children_of(const WorkSession& parent);

 private:
  void ensure_workspace(const std::string& workspace_id, TimeMs now);
  std::filesystem::path root();
  std::filesystem::path workspace_folder(const std::string& workspace_id) const;

  std::optional<std::string> data_path_;
  std::filesystem::path root_;
  bool temporary_root_ = false;
  std::map<std::string, std::vector<std::shared_ptr<WorkSession>>> by_workspace_;
  std::int64_t next_id_ = 1;
};

}  // namespace halcyr
