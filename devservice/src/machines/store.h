#pragma once
// The machines (host agents) of each workspace, kept in the database: pending
// from the pairing until the code is redeemed, then active, revoked for good.
// Revoked records stay as the audit trail of a machine that was trusted.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "../clock.h"
#include "../store/database.h"

namespace halcyr {

struct HostAgent {
  std::string host_agent_id;
  std::string workspace_id;
  std::string display_name;
  std::string state;     // pending | active | revoked
  std::string presence;  // online | offline | sleeping
  std::optional<TimeMs> pairing_expires_at;
  std::optional<std::string> platform;
  std::optional<std::string> agent_version;
  std::optional<TimeMs> last_seen_at;
  TimeMs created_at = 0;
  std::string created_by;
  std::optional<TimeMs> revoked_at;
  std::optional<std::string> revoked_reason;
  std::optional<nlohmann::json> capabilities;  // roots, engines, host_facts, observed_at
};

// The record as the machines list shows it (never the code or its hash).
nlohmann::json host_agent_json(const HostAgent& agent);

bool is_presence(const std::string& value);

// What a machine declares when its daemon connects.
struct Declaration {
  std::string platform;
  std::string agent_version;
  nlohmann::json capabilities;  // roots, engines, host_facts (observed_at is added)
};

enum class RedeemError { unknown_code, expired };

struct Redeemed {
  std::optional<HostAgent> agent;
  std::optional<RedeemError> error;
};

class HostAgents {
 public:
  explicit HostAgents(Database& db) : db_(db) {}

  // A pending machine with a fresh code; the code is returned and never stored.
  std::pair<HostAgent, std::string> open_pairing(const std::string& workspace_id,
                                                 const std::string& display_name,
                                                 const std::string& created_by, TimeMs now);
  // Oldest first.
  std::vector<HostAgent> list(const std::string& workspace_id);
  std::optional<HostAgent> find(const std::string& host_agent_id);
  // Redeems a typed code: the pending machine becomes active and online with what
  // its daemon declares (`declare` is given the machine's name). A code works
  // once and only until it expires.
  Redeemed redeem(const std::string& typed_code,
                  const std::function<Declaration(const std::string& display_name)>& declare, TimeMs now);
  // The daemon's connection changed; nullopt unless the machine is active.
  std::optional<HostAgent> set_presence(const std::string& host_agent_id, const std::string& presence,
                                        TimeMs now);
  // Revokes a machine of the workspace (an unused code dies with it); false when
  // the workspace has no such machine. Revoking twice keeps the first record.
  bool revoke(const std::string& workspace_id, const std::string& host_agent_id,
              const std::string& reason, TimeMs now);

 private:
  Database& db_;
};

}  // namespace halcyr
