/*
 * Plays scripted engine turns into a session and connects sockets to its events and its shell. A
 * user turn goes through queue_turn to play_next, which runs one script at a time; step waits out
 * each event's delay and hands it to publish. That stores the event, updates the tracker and sends
 * one frame to the open agent sockets, while a socket that connects later gets the stored events
 * replayed. Timers and channels hold the session weakly and look it up again on each use, so none
 * of them keeps it alive.
 */
#include "channels.h"

#include <algorithm>
#include <boost/asio/steady_timer.hpp>

#include "../app.h"
#include "close.h"
#include "engine.h"
#include "frames.h"
#include "shell.h"

namespace halcyr {

using json = nlohmann::json;

namespace {

constexpr std::int64_t kContextPerTurn = 3200;

// Declared ahead because step() and play_next() call each other: the end of one script starts the
// next turn.
void play_next(App& app, const std::shared_ptr<WorkSession>& session,
               boost::asio::any_io_executor executor);

// Waits for the event at index, publishes it and calls itself for the next one. The pending
// handler owns the timer and the script, so both survive an interrupt that clears session->turn.
// The generation is the one the turn began with; an interrupt raises the session's number, which
// ends this chain.
void step(App& app, std::weak_ptr<WorkSession> weak, std::shared_ptr<boost::asio::steady_timer> timer,
          std::shared_ptr<std::vector<ScriptedEvent>> events, std::size_t index,
          std::uint64_t generation) {
  auto session = weak.lock();
  if (!session || session->turn_generation != generation) return;
  if (index == events->size()) {
    // Must be cleared first, since play_next() does nothing while a turn is set.
    session->turn.reset();
    return play_next(app, session, timer->get_executor());
  }
  // A quiet engine holds its turn where it is until it speaks again.
  const int delay = session->quiet ? 100 : (*events)[index].delay_ms;
  timer->expires_after(std::chrono::milliseconds(delay));
  timer->async_wait([&app, weak, timer, events, index, generation](boost::system::error_code ec) {
    if (ec) return;
    auto s = weak.lock();
    // Checked again after the wait: cancel() cannot stop a handler that is already queued with
    // success, but the changed generation does.
    if (!s || s->turn_generation != generation) return;
    // Retries the same index, so while the engine is quiet the event is polled for every 100 ms
    // and neither lost nor published.
    if (s->quiet) return step(app, weak, timer, events, index, generation);
    publish(*s, (*events)[index].event, app.clock().now());
    step(app, weak, timer, events, index + 1, generation);
  });
}

void play_next(App& app, const std::shared_ptr<WorkSession>& session,
               boost::asio::any_io_executor executor) {
  // One turn plays at a time. In a session that is not active, turns stay in the queue.
  if (session->turn || session->queued_turns.empty() || session->status != "active") return;
  const std::string text = std::move(session->queued_turns.front());
  session->queued_turns.pop_front();
  // Built before the counter goes up: the first turn sees 0 turns and 0 context, the third sees 2
  // and 6400.
  TurnContext context{session->worktree, session->model, session->turns_played,
                      session->turns_played * kContextPerTurn};
  ++session->turns_played;
  auto events = std::make_shared<std::vector<ScriptedEvent>>(script_turn(context, text));
  auto timer = std::make_shared<boost::asio::steady_timer>(executor);
  // The timer doubles as the mark that a turn is playing and as the handle an interrupt cancels.
  session->turn = timer;
  step(app, session, timer, events, 0, session->turn_generation);
}

class AgentChannel : public WebSocketHandler {
 public:
  AgentChannel(App& app, const std::shared_ptr<WorkSession>& session, std::int64_t after_seq,
               bool may_write)
      : app_(app), session_(session), after_seq_(after_seq), may_write_(may_write) {}

  void opened(const std::shared_ptr<WebSocketPeer>& peer) override {
    peer_ = peer;
    auto s = session_.lock();
    // Only a reaped session is refused, so one that is no longer active can still be replayed; the
    // attach channel demands an active one.
    if (!s || s->status == "reaped") return peer->close(kCloseGone, "session gone");
    s->agent_peers.push_back(peer);
    const std::int64_t head = s->head_seq();
    // A cursor past the end is pulled back: 50 with a head of 12 becomes 12, and nothing is
    // replayed.
    const std::int64_t after = std::min(after_seq_, head);
    peer->send_text(replay_start_frame(head, after));
    // Finds the first event after the cursor, so 7 starts the replay at 8. The binary search needs
    // the events in ascending seq order.
    auto it = std::upper_bound(s->events.begin(), s->events.end(), after,
                               [](std::int64_t seq, const StoredEvent& e) { return seq < e.seq; });
    for (; it != s->events.end(); ++it) peer->send_text(event_frame(it->seq, it->payload));
    peer->send_text(replay_done_frame());
  }

  void text(const std::string& text) override {
    auto s = session_.lock();
    auto peer = peer_.lock();
    if (!s || !peer) return;
    const auto frame = read_client_frame(text);
    if (!frame) return;
    // Handled before the write check, so viewers get a pong too; a quiet engine sends none.
    if (frame->t == "ping") {
      if (!s->quiet) peer->send_text(R"({"t":"pong"})");
      return;
    }
    // A viewer's turn is answered with read_only, while interrupts, route decisions and other
    // frames are dropped without a reply.
    if (!may_write_) {
      if (frame->t == "user" && frame->body.contains("text") && frame->body["text"].is_string()) {
        refuse(*peer, "read_only", frame->body["text"].get<std::string>().substr(0, 200));
      }
      return;
    }
    if (frame->t == "user") {
      const auto t = frame->body.find("text");
      if (t == frame->body.end() || !t->is_string()) return;
      std::string turn = t->get<std::string>();
      if (turn.empty()) return;
      // The limit counts bytes, not characters: exactly 100000 pass.
      if (turn.size() > kMaxTurnText) return refuse(*peer, "too_long", turn.substr(0, 200));
      if (s->refusing) return refuse(*peer, *s->refusing, turn);
      if (close_in_progress(*s)) return refuse(*peer, "closing", turn);
      queue_turn(app_, s, std::move(turn), peer->executor());
    } else if (frame->t == "interrupt") {
      // With nothing playing or queued, no interruption is recorded.
      if (!s->turn && s->queued_turns.empty()) return;
      // Raising the generation stops the running script even if its timer has already fired.
      // Queued turns are dropped as well, events already published stay, and clearing the turn
      // lets the next one start at once.
      ++s->turn_generation;
      s->queued_turns.clear();
      if (s->turn) s->turn->cancel();
      s->turn.reset();
      publish(*s, {{"type", "system"}, {"subtype", "turn_interrupted"}}, app_.clock().now());
    } else if (frame->t == "route_decision") {
      const json& b = frame->body;
      if (!b.contains("route_id") || !b["route_id"].is_string() || !b.contains("decision") ||
          !b["decision"].is_string()) {
        return;
      }
      const std::string decision = b["decision"];
      // An unknown decision is ignored. An accepted one becomes a stored event, so it reaches the
      // other open sockets and later replays.
      if (decision != "run_background" && decision != "open_in_flow" && decision != "discard") return;
      const std::string route_id = b["route_id"];
      if (route_id.empty() || route_id.size() > 200) return;
      publish(*s, {{"type", "route_decision"}, {"route_id", route_id}, {"decision", decision}},
              app_.clock().now());
    }
  }

  void binary(const std::string&) override {}
  void closed() override {}

 private:
  // A refused turn is told to the sender only and never stored.
  static void refuse(WebSocketPeer& peer, const std::string& reason, const std::string& text) {
    peer.send_text(json{{"type", "system"}, {"subtype", "send_refused"}, {"reason", reason}, {"text", text}}.dump());
  }

  App& app_;
  std::weak_ptr<WorkSession> session_;
  std::weak_ptr<WebSocketPeer> peer_;
  std::int64_t after_seq_;
  bool may_write_;
};

// Joins a socket to the session's single shell. The session owns the shell and the channel only
// refers to it, so a second socket attaches to the running one instead of starting another.
class AttachChannel : public WebSocketHandler {
 public:
  explicit AttachChannel(const std::shared_ptr<WorkSession>& session) : session_(session) {}

  void opened(const std::shared_ptr<WebSocketPeer>& peer) override {
    peer_ = peer;
    auto s = session_.lock();
    if (!s || s->status != "active") return peer->close(kCloseGone, "session gone");
    // A shell that is already ending is replaced rather than joined.
    if (!s->shell || s->shell->ending()) {
      try {
        auto shell = Shell::start(peer->executor(), s->worktree);
        // Captures no owning pointer, since a shell holding itself through its own callback would
        // never be freed. The comparison keeps an old shell that ends late from clearing its
        // replacement.
        shell->on_end = [weak = session_, raw = shell.get()] {
          auto owner = weak.lock();
          if (owner && owner->shell.get() == raw) owner->shell.reset();
        };
        s->shell = shell;
      } catch (const std::exception& e) {
        return peer->close(1011, "the shell could not start");
      }
    }
    shell_ = s->shell;
    s->shell->attach(peer);
  }

  void text(const std::string& text) override {
    const auto frame = read_client_frame(text);
    auto shell = shell_.lock();
    if (!frame || !shell) return;
    if (frame->t == "resize") {
      const json& b = frame->body;
      // Negative or fractional sizes are not unsigned numbers, so such a resize is ignored.
      if (b.contains("rows") && b.contains("cols") && b["rows"].is_number_unsigned() &&
          b["cols"].is_number_unsigned()) {
        shell->resize(b["rows"].get<unsigned>(), b["cols"].get<unsigned>());
      }
    }
  }

  void binary(const std::string& bytes) override {
    if (auto shell = shell_.lock()) shell->input(bytes);
  }

  void closed() override {
    // Empty when opened() closed the socket before a shell was attached, or when the shell has
    // since gone.
    auto shell = shell_.lock();
    auto peer = peer_.lock();
    if (shell) shell->detach(peer.get());
  }

 private:
  std::weak_ptr<WorkSession> session_;
  std::weak_ptr<WebSocketPeer> peer_;
  std::weak_ptr<Shell> shell_;
};

}  // namespace

// Starts the turn at once when the session is active and idle; otherwise it waits, and the end of
// the running script picks it up.
void queue_turn(App& app, const std::shared_ptr<WorkSession>& session, std::string text,
                boost::asio::any_io_executor executor) {
  session->queued_turns.push_back(std::move(text));
  play_next(app, session, std::move(executor));
}

// Merges one section's snapshot into the tracker. A numeric version is required for every section,
// though goal and scenario do not store it. Versions are not compared, so the event applied last
// wins.
void apply_tracker_event(WorkSession& s, const json& e) {
  if (!e.is_object() || e.value("type", "") != "session_tracker" || !e.contains("version") ||
      !e["version"].is_number()) {
    return;
  }
  const std::string section = e.value("section", "");
  const json snapshot = e.value("snapshot", json());
  // The first event that passes the check creates the tracker, even if its section matches no
  // branch below.
  if (!s.tracker) {
    s.tracker = json{{"work_session_id", s.work_session_id}, {"has_tracker", true}, {"title", s.slug}};
  }
  json& t = *s.tracker;
  if (section == "goal" && snapshot.is_string()) {
    t["goal"] = snapshot;
  } else if ((section == "summary" || section == "plan" || section == "result") && snapshot.is_object()) {
    // A plan event with version 3 sets "plan" to the snapshot and "plan_version" to 3.
    t[section] = snapshot;
    t[section + "_version"] = e["version"];
  } else if (section == "artifacts" && snapshot.is_array()) {
    t["artifacts"] = snapshot;
    t["artifacts_version"] = e["version"];
  } else if (section == "scenario" && snapshot.is_object() && snapshot.contains("id") && snapshot["id"].is_string()) {
    // Scenarios live in their own list beside the tracker. A known id is replaced in place and
    // keeps its position; a new one goes to the end.
    for (auto& existing : s.scenarios) {
      if (existing.value("id", "") == snapshot["id"]) {
        existing = snapshot;
        return;
      }
    }
    s.scenarios.push_back(snapshot);
  }
}

void publish(WorkSession& session, const json& event, TimeMs now) {
  apply_tracker_event(session, event);
  // Appending comes before the frame is built because it supplies the seq that clients use as
  // their replay cursor.
  const StoredEvent& stored = session.append(event, now);
  const std::string frame = event_frame(stored.seq, stored.payload);
  for (const auto& peer : session.live_agents()) peer->send_text(frame);
}

void send_raw_line(WorkSession& session, const std::string& line) {
  for (const auto& peer : session.live_agents()) peer->send_text(line);
}

std::shared_ptr<WebSocketHandler> agent_channel(App& app, const std::shared_ptr<WorkSession>& session,
                                                std::int64_t after_seq, bool may_write) {
  return std::make_shared<AgentChannel>(app, session, after_seq, may_write);
}

std::shared_ptr<WebSocketHandler> attach_channel(const std::shared_ptr<WorkSession>& session) {
  return std::make_shared<AttachChannel>(session);
}

}  // namespace halcyr
