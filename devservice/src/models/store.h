#pragma once
// The models, provider keys, accounts, paused providers and pending sign-ins
// of each workspace, and the simulated vendors behind them. Held in memory for
// the life of the process. A key is never kept in the clear: only a keyed
// digest (to spot the same key twice) and its masked form.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../clock.h"
#include "catalog.h"

namespace halcyr {

struct ModelEntry {
  std::string model_id, label, role, description, vendor_line;
  std::optional<std::string> provider_id;  // none for self-hosted models
  std::int64_t count = 0;                  // calls routed to it all time
};

struct StoredSecret {
  std::string digest;  // keyed hash of the key
  std::string masked;
};

struct ProviderAccountRecord {
  std::string account_id, provider_id, lane, label, plan;
  bool enabled = true;
  int priority = 0;
  std::string masked;       // empty for a signed-in seat
  std::string digest;       // empty for a signed-in seat
  std::string owner_sub;
};

struct PendingSignIn {
  std::string provider_id, sub;
  TimeMs expires_at = 0;
};

struct WorkspaceModels {
  std::vector<ModelEntry> models;
  std::map<std::string, StoredSecret> shared_keys;  // by provider
  std::set<std::string> env_keys;                   // providers with a key from the environment
  std::set<std::string> paused;
  std::vector<ProviderAccountRecord> accounts;
  std::map<std::string, PendingSignIn> sign_ins;  // by state
  int next_account = 1;
};

// What the simulated vendors answer (test controls, /_dev/models).
struct ModelControls {
  std::set<std::string> failing_discovery;  // providers whose catalogue cannot be read
};

inline constexpr TimeMs kSignInLifetimeMs = 10LL * 60 * 1000;

class ModelStore {
 public:
  void set_secret(std::string secret) { secret_ = std::move(secret); }
  WorkspaceModels& of(const std::string& workspace_id);
  StoredSecret seal(const KnownProvider& provider, const std::string& key) const;
  // True when the provider has a credential the router can use.
  bool connected(const WorkspaceModels& ws, const std::string& provider_id) const;
  ModelControls& controls() { return controls_; }
  void clear() {
    by_workspace_.clear();
    controls_ = {};
  }

 private:
  std::map<std::string, WorkspaceModels> by_workspace_;
  ModelControls controls_;
  std::string secret_;
};

// The vendor's own catalogue of a provider (what discovery lists).
const std::vector<std::string>& vendor_catalog(const std::string& provider_id);

// The models answer at `now`: models, sources, allocation, subscription, paused providers.
nlohmann::json models_json(const ModelStore& store, const WorkspaceModels& ws, TimeMs now);
nlohmann::json account_json(const ProviderAccountRecord& account, const std::string& sub);

}  // namespace halcyr
