/*
 * Sends a run's event log to its followers as server-sent events and tracks the open feeds of each
 * run. A feed registers itself on construction and leaves in closed(). Each tick advances the run,
 * writes the events after the last id sent, and ends the stream once the run is final and its log
 * is written out. The run controls can alter the output with split writes, noise, repeated events
 * or early drops.
 */
#include "stream.h"

#include "../app.h"
#include "../http/sse.h"
#include "simulator.h"

namespace halcyr {

void RunFeeds::remove(const std::string& run_id, RunEventFeed* feed) {
  auto it = feeds_.find(run_id);
  if (it == feeds_.end()) return;
  it->second.erase(feed);
  // Dropping the empty set keeps the map from growing with every run ever followed.
  if (it->second.empty()) feeds_.erase(it);
}

int RunFeeds::drop(const std::string& run_id) {
  auto it = feeds_.find(run_id);
  if (it == feeds_.end()) return 0;
  for (RunEventFeed* feed : it->second) feed->request_drop();
  return static_cast<int>(it->second.size());
}

int RunFeeds::open_count(const std::string& run_id) const {
  auto it = feeds_.find(run_id);
  return it == feeds_.end() ? 0 : static_cast<int>(it->second.size());
}

RunEventFeed::RunEventFeed(App& app, std::string workspace_id, std::string sub, std::string run_id,
                           std::int64_t after)
    : app_(app),
      workspace_id_(std::move(workspace_id)),
      sub_(std::move(sub)),
      run_id_(std::move(run_id)),
      after_(after),
      controls_(app.run_controls()) {
  app_.run_feeds().add(run_id_, this);
}

RunEventFeed::~RunEventFeed() { closed(); }

void RunEventFeed::closed() {
  // The destructor calls this too, so a second call must do nothing.
  if (!registered_) return;
  registered_ = false;
  app_.run_feeds().remove(run_id_, this);
}

std::chrono::milliseconds RunEventFeed::keepalive_interval() const {
  return std::chrono::milliseconds(controls_.keepalive_ms);
}

std::string RunEventFeed::keepalive() const {
  return sse_comment("keep-alive", controls_.split ? "\r\n" : "\n");
}

void RunEventFeed::write_event(StreamWriter& out, const std::string& text) {
  if (!controls_.split) return out.write(text);
  for (auto& piece : cut_pieces(text, 7)) out.write(std::move(piece), std::chrono::milliseconds(1));
}

void RunEventFeed::tick(StreamWriter& out) {
  if (drop_requested_) return out.abort();
  // Looked up again on each tick, because the run may be removed in between and a stored pointer
  // would dangle.
  Run* run = app_.runs().find(workspace_id_, sub_, run_id_);
  if (!run) return out.end();  // deleted while followed: nothing more will come
  // Following a run is enough to move it forward.
  advance(*run, app_.clock().now(), app_.run_controls().step_ms);
  const std::string eol = controls_.split ? "\r\n" : "\n";
  for (const RunEvent& e : run->events) {
    // A reader resuming after id 5 starts at 6.
    if (e.id <= after_) continue;
    std::string text;
    if (controls_.noise) {
      text += sse_event("run.rehearsed", e.id, R"({"note":"an event type readers do not know"})", eol);
      // This JSON is cut off on purpose and carries the id of the real event that follows.
      text += sse_event("step.output", e.id, "{\"step_id\": \"step-0\", \"delta\": ", eol);
      text += sse_event("step.output", -1, R"({"step_id":"step-0","delta":"without an id"})", eol);
      text += "retry: 1000" + eol + sse_comment("noise", eol);
    }
    const std::string event = sse_event(e.type, e.id, e.data.dump(), eol);
    text += event;
    if (controls_.repeat_ids) text += event;
    write_event(out, text);
    after_ = e.id;
    // Counts log events, not noise or repeats, towards the drop limit.
    ++written_;
    if (controls_.drop_after_events && written_ >= *controls_.drop_after_events) return out.abort();
  }
  // Ids run from 1 without gaps, so the log size equals the last id.
  if (is_final_status(run->status) && after_ >= static_cast<std::int64_t>(run->events.size())) {
    out.end();
  }
}

}  // namespace halcyr
