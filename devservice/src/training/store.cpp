/*
 * Keeps proposed rounds and idempotency keys in memory, so both are lost when the store goes away.
 * Map keys are the parts joined by newlines, which separates workspaces, agents and accounts. The
 * fixed seeded history is never copied into the maps; rounds() appends it on each call, and find()
 * searches that combined list.
 */
#include "store.h"

#include <algorithm>

#include "../knowledge/seeded_agents.h"

namespace halcyr {

// The entries must be written newest first, because rounds() appends them in this order without
// sorting.
std::vector<TrainingRound> seeded_rounds(const std::string& agent_id) {
  if (agent_id == kLargeVaultAgent) {
    return {
        {"tr_0007", "DRYRUN_FAILED", "2026-12-10T09:12:00Z", "", "api-versioning"},
        {"tr_0006", "MERGED", "2026-12-02T16:40:00Z",
         "Prefer additive API changes; never rename a field in place.", std::nullopt},
        {"tr_0005", "RELEASED", "2026-11-21T11:05:00Z", "", std::nullopt},
    };
  }
  if (agent_id == "code-reviewer") {
    return {{"tr_0003", "DISCARDED", "2026-11-30T08:00:00Z", "Be terser in review comments.",
             std::nullopt}};
  }
  return {};
}

std::vector<TrainingRound> TrainingStore::rounds(const std::string& workspace_id,
                                                 const std::string& agent_id) const {
  std::vector<TrainingRound> out;
  if (auto it = added_.find(workspace_id + "\n" + agent_id); it != added_.end()) {
    // Rounds are stored in the order they were added, so A then B is listed as B, A, followed by
    // the seeded ones.
    out.assign(it->second.rbegin(), it->second.rend());
  }
  for (auto& r : seeded_rounds(agent_id)) out.push_back(std::move(r));
  return out;
}

const TrainingRound& TrainingStore::add(const std::string& workspace_id,
                                        const std::string& agent_id, TrainingRound round) {
  // The returned reference lasts until the next add for the same pair, which may move the vector's
  // elements, or until clear().
  auto& list = added_[workspace_id + "\n" + agent_id];
  list.push_back(std::move(round));
  return list.back();
}

std::optional<TrainingRound> TrainingStore::find(const std::string& workspace_id,
                                                 const std::string& agent_id,
                                                 const std::string& round_id) const {
  for (auto& r : rounds(workspace_id, agent_id)) {
    if (r.round_id == round_id) return r;
  }
  return std::nullopt;
}

std::optional<TrainingProposal> TrainingStore::proposal(const std::string& workspace_id,
                                                        const std::string& sub,
                                                        const std::string& key, TimeMs now) const {
  auto it = keys_.find(workspace_id + "\n" + sub + "\n" + key);
  // A key exactly 24 hours old still counts. An expired entry is not erased here; it stays until
  // remember() replaces it or clear() runs.
  if (it == keys_.end() || now - it->second.at > kProposalKeyLifetimeMs) return std::nullopt;
  return it->second;
}

void TrainingStore::remember(const std::string& workspace_id, const std::string& sub,
                             const std::string& key, TrainingProposal proposal) {
  keys_[workspace_id + "\n" + sub + "\n" + key] = std::move(proposal);
}

void TrainingStore::clear() {
  added_.clear();
  keys_.clear();
}

}  // namespace halcyr
