#pragma once
// The runs of the service, per workspace and account, with the idempotency
// keys of their creation. Held in memory for the life of the process.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simulator.h"

namespace halcyr {

struct RunFilter {
  std::optional<std::string> flow_id, epic, project;
};

struct RunPage {
  std::vector<const Run*> runs;
  std::string next_cursor;  // empty when there is no further page
};

// An earlier creation under the same key.
struct IdempotentCreate {
  std::string run_id;
  std::string fingerprint;  // the request body, normalised
  TimeMs at = 0;
};

inline constexpr TimeMs kIdempotencyLifetimeMs = 24LL * 60 * 60 * 1000;

class RunStore {
 public:
  Run& add(Run run);
  // The run when it belongs to this workspace and account.
  Run* find(const std::string& workspace_id, const std::string& sub, const std::string& id);
  bool remove(const std::string& workspace_id, const std::string& sub, const std::string& id);
  // Newest first; `after` is the cursor of the previous page.
  RunPage list(const std::string& workspace_id, const std::string& sub, const RunFilter& filter,
               std::size_t limit, std::optional<std::int64_t> after);
  // Every run of this account in this workspace, for advancing before a list.
  std::vector<Run*> all_of(const std::string& workspace_id, const std::string& sub);

  std::optional<IdempotentCreate> key(const std::string& workspace_id, const std::string& sub,
                                      const std::string& key, TimeMs now);
  void remember_key(const std::string& workspace_id, const std::string& sub, const std::string& key,
                    IdempotentCreate create);

  // Any run by id, for the test controls.
  Run* find_any(const std::string& id);
  void clear();

 private:
  std::map<std::string, std::unique_ptr<Run>> runs_;
  std::map<std::string, IdempotentCreate> keys_;  // workspace \n sub \n key
  std::int64_t next_seq_ = 1;
};

}  // namespace halcyr
