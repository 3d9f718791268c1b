#pragma once
// Training rounds proposed for the agents, per workspace, with the idempotency
// keys of the proposals: the same key and body answer the same round.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../clock.h"

namespace halcyr {

struct TrainingRound {
  std::string round_id;
  std::string status;
  std::string created_at;  // ISO 8601
  std::string guidance;
  std::optional<std::string> topic;
};

struct TrainingProposal {
  std::string agent_id;
  std::string round_id;
  std::string fingerprint;  // the body as sent, to tell a repeat from a new request
  TimeMs at = 0;
};

inline constexpr TimeMs kProposalKeyLifetimeMs = 24LL * 60 * 60 * 1000;

class TrainingStore {
 public:
  // The agent's rounds in the workspace, newest first (the seeded history included).
  std::vector<TrainingRound> rounds(const std::string& workspace_id,
                                    const std::string& agent_id) const;
  const TrainingRound& add(const std::string& workspace_id, const std::string& agent_id,
                           TrainingRound round);
  std::optional<TrainingRound> find(const std::string& workspace_id, const std::string& agent_id,
                                    const std::string& round_id) const;

  // An earlier proposal under this key by this account, unless it expired.
  std::optional<TrainingProposal> proposal(const std::string& workspace_id, const std::string& sub,
                                           const std::string& key, TimeMs now) const;
  void remember(const std::string& workspace_id, const std::string& sub, const std::string& key,
                TrainingProposal proposal);
  void clear();

 private:
  std::map<std::string, std::vector<TrainingRound>> added_;  // workspace \n agent
  std::map<std::string, TrainingProposal> keys_;             // workspace \n sub \n key
};

// The rounds the service already ran for an agent before this install.
std::vector<TrainingRound> seeded_rounds(const std::string& agent_id);

}  // namespace halcyr
