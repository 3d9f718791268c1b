#pragma once
// Hand-off packets, as far as the inbound list needs them.
#include <nlohmann/json.hpp>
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
  TimeMs created_at = 0;

  nlohmann::json to_json() const;
};

class Handoffs {
 public:
  explicit Handoffs(Database& db) : db_(db) {}

  // Stores a packet; fills in its id and checksum.
  Packet add(Packet packet);
  // Packets addressed to the principal, newest first.
  std::vector<Packet> inbound_for(const std::string& principal_id);

 private:
  Database& db_;
};

}  // namespace halcyr
