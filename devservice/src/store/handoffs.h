#pragma once
// Hand-off packets: stored once, then settled once by their recipient.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "../clock.h"
#include "database.h"

namespace halcyr {

struct Packet {
  std::string packet_id;
  std::string workspace_id;
  std::string sender_principal_id;
  std::string recipient_principal_id;
  std::string status = "pending";
  std::string title;
  std::string summary;
  nlohmann::json seed_body = nlohmann::json::object();
  std::string seed_body_sha256;
  std::string source_run_id;  // "" when the sender gave none
  std::string target_run_id;  // "" until picked up
  TimeMs created_at = 0;
  TimeMs handled_at = 0;  // 0 while pending

  nlohmann::json to_json() const;
};

class Handoffs {
 public:
  explicit Handoffs(Database& db) : db_(db) {}

  // Stores a packet; fills in its id and checksum.
  Packet add(Packet packet);
  // Packets addressed to the principal in workspaces they belong to, newest first.
  std::vector<Packet> inbound_for(const std::string& principal_id);
  std::optional<Packet> find(const std::string& packet_id);
  // Moves a pending packet to `status`; false when it was no longer pending.
  bool settle(const std::string& packet_id, const std::string& status,
              const std::string& target_run_id, TimeMs now);

 private:
  Database& db_;
};

}  // namespace halcyr
