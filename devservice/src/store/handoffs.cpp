#include "handoffs.h"

#include "../crypto.h"

namespace halcyr {

nlohmann::json Packet::to_json() const {
  return {
      {"packet_id", packet_id},
      {"workspace_id", workspace_id},
      {"status", status},
      {"title", title},
      {"summary", summary},
      {"sender_principal_id", sender_principal_id},
      {"recipient_principal_id", recipient_principal_id},
      {"seed_body", seed_body},
      {"seed_body_sha256", seed_body_sha256},
      {"created_at", format_iso8601(created_at)},
  };
}

Packet Handoffs::add(Packet packet) {
  packet.packet_id = "hp_" + to_hex(random_bytes(8));
  const std::string body = packet.seed_body.dump();
  packet.seed_body_sha256 = sha256_hex(body);
  db_.run(
      "INSERT INTO handoff_packets (packet_id, workspace_id, sender_principal_id,"
      " recipient_principal_id, status, title, summary, seed_body, seed_body_sha256, created_at)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {packet.packet_id, packet.workspace_id, packet.sender_principal_id,
       packet.recipient_principal_id, packet.status, packet.title, packet.summary, body,
       packet.seed_body_sha256, packet.created_at});
  return packet;
}

std::vector<Packet> Handoffs::inbound_for(const std::string& principal_id) {
  std::vector<Packet> out;
  db_.query(
      "SELECT packet_id, workspace_id, sender_principal_id, recipient_principal_id, status, title,"
      " summary, seed_body, seed_body_sha256, created_at FROM handoff_packets"
      " WHERE recipient_principal_id = ? ORDER BY created_at DESC, packet_id",
      {principal_id}, [&](const Row& r) {
        Packet p;
        p.packet_id = r.text(0);
        p.workspace_id = r.text(1);
        p.sender_principal_id = r.text(2);
        p.recipient_principal_id = r.text(3);
        p.status = r.text(4);
        p.title = r.text(5);
        p.summary = r.text(6);
        p.seed_body = nlohmann::json::parse(r.text(7), nullptr, false);
        if (p.seed_body.is_discarded()) p.seed_body = nlohmann::json::object();
        p.seed_body_sha256 = r.text(8);
        p.created_at = r.integer(9);
        out.push_back(std::move(p));
      });
  return out;
}

}  // namespace halcyr
