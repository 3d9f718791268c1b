/*
 * Keeps the machines in the host_agents table and moves each through its states. open_pairing
 * inserts a pending row with the hash of a new code, redeem finds that row by the hash and makes
 * it active, and revoke closes a pending or active one. The last two clear the hash, so a code
 * matches only while its machine is pending. Times come from the caller as now, and rows are read
 * back through one column list and read_agent.
 */
#include "store.h"

#include "../crypto.h"
#include "pairing_code.h"

namespace halcyr {

namespace {

using json = nlohmann::json;

// read_agent reads these by position, so a column added or moved here must change its indexes too.
// The code hash is not selected and so never reaches a HostAgent.
constexpr const char* kColumns =
    "host_agent_id, workspace_id, display_name, state, presence, pairing_expires_at, platform,"
    " agent_version, last_seen_at, created_at, created_by, revoked_at, revoked_reason, capabilities";

std::optional<TimeMs> time_or_null(const Row& row, int column) {
  return row.is_null(column) ? std::nullopt : std::optional<TimeMs>(row.integer(column));
}

std::optional<std::string> text_or_null(const Row& row, int column) {
  return row.is_null(column) ? std::nullopt : std::optional<std::string>(row.text(column));
}

HostAgent read_agent(const Row& row) {
  HostAgent a;
  a.host_agent_id = row.text(0);
  a.workspace_id = row.text(1);
  a.display_name = row.text(2);
  a.state = row.text(3);
  a.presence = row.text(4);
  a.pairing_expires_at = time_or_null(row, 5);
  a.platform = text_or_null(row, 6);
  a.agent_version = text_or_null(row, 7);
  a.last_seen_at = time_or_null(row, 8);
  a.created_at = row.integer(9);
  a.created_by = row.text(10);
  a.revoked_at = time_or_null(row, 11);
  a.revoked_reason = text_or_null(row, 12);
  // Parsing with exceptions off yields a discarded value for malformed text; the next line turns
  // that into no capabilities, so one damaged row can't make the whole list fail.
  if (!row.is_null(13)) a.capabilities = json::parse(row.text(13), nullptr, false);
  if (a.capabilities && a.capabilities->is_discarded()) a.capabilities.reset();
  return a;
}

}  // namespace

// Unset optional fields are left out rather than sent as null. The workspace and the creator are
// not part of the output.
json host_agent_json(const HostAgent& a) {
  json out = {{"host_agent_id", a.host_agent_id},
              {"display_name", a.display_name},
              {"state", a.state},
              {"presence", a.presence},
              {"created_at", format_iso8601(a.created_at)}};
  if (a.pairing_expires_at) out["pairing_expires_at"] = format_iso8601(*a.pairing_expires_at);
  if (a.platform) out["platform"] = *a.platform;
  if (a.agent_version) out["agent_version"] = *a.agent_version;
  if (a.last_seen_at) out["last_seen_at"] = format_iso8601(*a.last_seen_at);
  if (a.revoked_at) out["revoked_at"] = format_iso8601(*a.revoked_at);
  if (a.revoked_reason) out["revoked_reason"] = *a.revoked_reason;
  if (a.capabilities) out["capabilities"] = *a.capabilities;
  return out;
}

bool is_presence(const std::string& value) {
  return value == "online" || value == "offline" || value == "sleeping";
}

std::pair<HostAgent, std::string> HostAgents::open_pairing(const std::string& workspace_id,
                                                           const std::string& display_name,
                                                           const std::string& created_by, TimeMs now) {
  // The plain code exists only in this call and its return value.
  const std::string code = new_pairing_code();
  HostAgent a;
  a.host_agent_id = "ha_" + random_uuid();
  a.workspace_id = workspace_id;
  a.display_name = display_name;
  a.state = "pending";
  a.presence = "offline";
  // With a lifetime of 600000 ms, a pairing opened at 1000000 expires at 1600000.
  a.pairing_expires_at = now + kPairingCodeLifetimeMs;
  a.created_at = now;
  a.created_by = created_by;
  // The hash is taken over the normalized code, without dashes, because redeem hashes that same
  // form. A new code is always well formed, so the optional can be dereferenced.
  db_.run(
      "INSERT INTO host_agents (host_agent_id, workspace_id, display_name, state, presence, code_hash,"
      " pairing_expires_at, created_at, created_by) VALUES (?, ?, ?, 'pending', 'offline', ?, ?, ?, ?)",
      {a.host_agent_id, workspace_id, display_name, pairing_code_hash(*normalize_pairing_code(code)),
       *a.pairing_expires_at, now, created_by});
  return {a, code};
}

std::vector<HostAgent> HostAgents::list(const std::string& workspace_id) {
  std::vector<HostAgent> out;
  // The id breaks ties between machines created in the same millisecond, which keeps the order
  // stable. Revoked machines are listed too.
  db_.query(std::string("SELECT ") + kColumns +
                " FROM host_agents WHERE workspace_id = ? ORDER BY created_at, host_agent_id",
            {workspace_id}, [&](const Row& row) { out.push_back(read_agent(row)); });
  return out;
}

std::optional<HostAgent> HostAgents::find(const std::string& host_agent_id) {
  std::optional<HostAgent> out;
  db_.query(std::string("SELECT ") + kColumns + " FROM host_agents WHERE host_agent_id = ?",
            {host_agent_id}, [&](const Row& row) { out = read_agent(row); });
  return out;
}

Redeemed HostAgents::redeem(const std::string& typed_code,
                            const std::function<Declaration(const std::string& display_name)>& declare,
                            TimeMs now) {
  const auto canonical = normalize_pairing_code(typed_code);
  if (!canonical) return {std::nullopt, RedeemError::unknown_code};
  const std::string hash = pairing_code_hash(*canonical);
  // Starts as unknown, so leaving the transaction early with no matching row already gives the
  // right answer.
  Redeemed result{std::nullopt, RedeemError::unknown_code};
  db_.transaction([&] {
    std::optional<std::string> id;
    std::optional<TimeMs> expires;
    std::string name;
    db_.query("SELECT host_agent_id, pairing_expires_at, display_name FROM host_agents"
              " WHERE code_hash = ? AND state = 'pending'",
              {hash}, [&](const Row& row) {
                id = row.text(0);
                expires = time_or_null(row, 1);
                name = row.text(2);
              });
    if (!id) return;
    // The expiry moment itself is too late: a code expiring at 1600000 works at 1599999 but not at
    // 1600000. The row is left as it is, so another try reports expired again.
    if (!expires || *expires <= now) {
      result.error = RedeemError::expired;
      return;
    }
    // Called only once the code is accepted, because the declaration depends on the name stored
    // with the machine.
    const Declaration declaration = declare(name);
    json capabilities = declaration.capabilities;
    capabilities["observed_at"] = format_iso8601(now);
    // The code is spent: its hash goes, so it can never be redeemed again.
    db_.run(
        "UPDATE host_agents SET state = 'active', presence = 'online', code_hash = NULL,"
        " platform = ?, agent_version = ?, last_seen_at = ?, capabilities = ? WHERE host_agent_id = ?",
        {declaration.platform, declaration.agent_version, now, capabilities.dump(), *id});
    // Reads the row again after the update, so the caller gets the machine as stored, including
    // its new state and capabilities.
    result = {find(*id), std::nullopt};
  });
  return result;
}

std::optional<HostAgent> HostAgents::set_presence(const std::string& host_agent_id,
                                                  const std::string& presence, TimeMs now) {
  // last_seen_at moves with each change, even one to offline or sleeping.
  db_.run("UPDATE host_agents SET presence = ?, last_seen_at = ? WHERE host_agent_id = ? AND state = 'active'",
          {presence, now, host_agent_id});
  // Refers to the update just above, so no other statement may come between them.
  if (db_.changes() == 0) return std::nullopt;
  return find(host_agent_id);
}

bool HostAgents::revoke(const std::string& workspace_id, const std::string& host_agent_id,
                        const std::string& reason, TimeMs now) {
  bool found = false;
  db_.transaction([&] {
    std::optional<std::string> state;
    db_.query("SELECT state FROM host_agents WHERE host_agent_id = ? AND workspace_id = ?",
              {host_agent_id, workspace_id}, [&](const Row& row) { state = row.text(0); });
    if (!state) return;
    // Set before the revoked check, so a repeated revocation still returns true while the first
    // time and reason stay untouched.
    found = true;
    if (*state == "revoked") return;
    // Clearing the hash also ends a pairing that is still pending. An empty reason becomes NULL,
    // which host_agent_json then leaves out.
    db_.run(
        "UPDATE host_agents SET state = 'revoked', presence = 'offline', code_hash = NULL,"
        " revoked_at = ?, revoked_reason = ? WHERE host_agent_id = ?",
        {now, reason.empty() ? SqlValue(nullptr) : SqlValue(reason), host_agent_id});
  });
  return found;
}

}  // namespace halcyr
