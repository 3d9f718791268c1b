#pragma once
// The run simulator's pace and the faults its event streams can be told to
// show (test controls, /_dev/runs).
#include <cstddef>
#include <cstdint>
#include <optional>

namespace halcyr {

struct RunControls {
  std::int64_t step_ms = 400;        // service-clock time between two beats of a run
  std::int64_t keepalive_ms = 15000;  // silence before a keep-alive comment
  std::optional<int> drop_after_events;  // cut every stream after this many events
  bool split = false;       // events in small pieces, cut inside CR LF (CR LF line ends)
  bool repeat_ids = false;  // every event written twice
  bool noise = false;       // unknown, malformed and id-less events and comments in between
  std::size_t buffer_limit_bytes = 1024 * 1024;  // queued for one slow reader before it is cut
};

}  // namespace halcyr
