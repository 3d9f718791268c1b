#pragma once
// A run's event stream: replays the run's events after the reader's
// Last-Event-ID, then follows the run as it plays, and ends cleanly once the
// run is final and every event is written. The test controls can make it
// misbehave (cut, split, repeated, noisy).
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "../http/stream.h"
#include "controls.h"

namespace halcyr {

class App;
class RunEventFeed;

// The open streams of each run, so the test controls can cut them.
class RunFeeds {
 public:
  void add(const std::string& run_id, RunEventFeed* feed) { feeds_[run_id].insert(feed); }
  void remove(const std::string& run_id, RunEventFeed* feed);
  // Asks every stream of the run to cut at its next tick; returns how many.
  int drop(const std::string& run_id);
  int open_count(const std::string& run_id) const;

 private:
  std::map<std::string, std::set<RunEventFeed*>> feeds_;
};

class RunEventFeed : public StreamProducer {
 public:
  RunEventFeed(App& app, std::string workspace_id, std::string sub, std::string run_id,
               std::int64_t after);
  ~RunEventFeed() override;

  void start(StreamWriter& out) override { tick(out); }
  void tick(StreamWriter& out) override;
  std::chrono::milliseconds keepalive_interval() const override;
  std::string keepalive() const override;
  std::size_t buffer_limit() const override { return controls_.buffer_limit_bytes; }
  void closed() override;

  void request_drop() { drop_requested_ = true; }

 private:
  void write_event(StreamWriter& out, const std::string& text);

  App& app_;
  std::string workspace_id_, sub_, run_id_;
  std::int64_t after_;        // the last event id written
  RunControls controls_;      // as they were when the stream opened
  int written_ = 0;
  bool drop_requested_ = false;
  bool registered_ = true;
};

}  // namespace halcyr
