/*
 * Owns the runs in a map by id and hands out pointers to them. Lookups for an account compare both
 * workspace and account and treat a mismatch like a missing run; find_any() skips that check. Each
 * run has its own heap allocation, so a pointer stays valid while other runs come and go, until
 * its own run is removed or the store is cleared.
 */
#include "store.h"

#include <algorithm>

namespace halcyr {

namespace {
// The line break keeps the parts apart: without it, "a" + "bc" and "ab" + "c" would give the same
// key.
std::string key_of(const std::string& workspace_id, const std::string& sub, const std::string& key) {
  return workspace_id + '\n' + sub + '\n' + key;
}
}  // namespace

Run& RunStore::add(Run run) {
  run.seq = next_seq_++;
  auto stored = std::make_unique<Run>(std::move(run));
  Run& ref = *stored;
  runs_[ref.id] = std::move(stored);
  return ref;
}

Run* RunStore::find(const std::string& workspace_id, const std::string& sub, const std::string& id) {
  auto it = runs_.find(id);
  if (it == runs_.end()) return nullptr;
  Run& run = *it->second;
  return run.workspace_id == workspace_id && run.sub == sub ? &run : nullptr;
}

bool RunStore::remove(const std::string& workspace_id, const std::string& sub, const std::string& id) {
  if (!find(workspace_id, sub, id)) return false;
  runs_.erase(id);
  return true;
}

std::vector<Run*> RunStore::all_of(const std::string& workspace_id, const std::string& sub) {
  std::vector<Run*> out;
  for (auto& [id, run] : runs_) {
    if (run->workspace_id == workspace_id && run->sub == sub) out.push_back(run.get());
  }
  std::sort(out.begin(), out.end(), [](const Run* a, const Run* b) { return a->seq > b->seq; });
  return out;
}

RunPage RunStore::list(const std::string& workspace_id, const std::string& sub,
                       const RunFilter& filter, std::size_t limit, std::optional<std::int64_t> after) {
  RunPage page;
  for (Run* run : all_of(workspace_id, sub)) {
    // The cursor is the seq of the last run on the previous page. Newer runs have higher numbers,
    // so they do not shift later pages.
    if (after && run->seq >= *after) continue;
    if (filter.flow_id && run->flow_id != filter.flow_id) continue;
    if (filter.epic && run->epic != filter.epic) continue;
    if (filter.project && run->project != filter.project) continue;
    // Tested after the filters and before adding, so a cursor is set only when another matching
    // run exists.
    if (page.runs.size() == limit) {
      page.next_cursor = std::to_string(page.runs.back()->seq);
      break;
    }
    page.runs.push_back(run);
  }
  return page;
}

std::optional<IdempotentCreate> RunStore::key(const std::string& workspace_id, const std::string& sub,
                                              const std::string& key, TimeMs now) {
  auto it = keys_.find(key_of(workspace_id, sub, key));
  if (it == keys_.end()) return std::nullopt;
  // A key exactly 24 hours old still counts. Expired keys are dropped when looked up.
  if (now - it->second.at > kIdempotencyLifetimeMs) {
    keys_.erase(it);
    return std::nullopt;
  }
  return it->second;
}

void RunStore::remember_key(const std::string& workspace_id, const std::string& sub,
                            const std::string& key, IdempotentCreate create) {
  keys_[key_of(workspace_id, sub, key)] = std::move(create);
}

Run* RunStore::find_any(const std::string& id) {
  auto it = runs_.find(id);
  return it == runs_.end() ? nullptr : it->second.get();
}

void RunStore::clear() {
  // next_seq_ keeps counting, so sequence numbers are not reused after a clear.
  runs_.clear();
  keys_.clear();
}

}  // namespace halcyr
