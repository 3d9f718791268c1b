/*
 * Stores hand-off packets, lists them for a recipient and settles them. A packet is inserted as
 * given apart from its id and checksum, and both read paths rebuild it through packet_from.
 * Optional values are empty strings or 0 in memory, NULL in the table and null in JSON, with the
 * conversions kept in this code. Settling depends on the status column still saying pending.
 */
#include "handoffs.h"

#include "../crypto.h"
#include "../handoff/rules.h"

namespace halcyr {

// Run ids that are empty and a handled_at of 0 come out as null rather than as "" or a 1970 date.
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
      {"source_run_id", source_run_id.empty() ? nlohmann::json() : nlohmann::json(source_run_id)},
      {"target_run_id", target_run_id.empty() ? nlohmann::json() : nlohmann::json(target_run_id)},
      {"created_at", format_iso8601(created_at)},
      {"handled_at", handled_at == 0 ? nlohmann::json() : nlohmann::json(format_iso8601(handled_at))},
  };
}

namespace {

// packet_from reads these by position, 0 to 12, so a column added or moved here must be changed
// there too.
constexpr const char* kColumns =
    "packet_id, workspace_id, sender_principal_id, recipient_principal_id, status, title,"
    " summary, seed_body, seed_body_sha256, created_at, source_run_id, target_run_id, handled_at";

Packet packet_from(const Row& r) {
  Packet p;
  p.packet_id = r.text(0);
  p.workspace_id = r.text(1);
  p.sender_principal_id = r.text(2);
  p.recipient_principal_id = r.text(3);
  p.status = r.text(4);
  p.title = r.text(5);
  p.summary = r.text(6);
  // With exceptions off, unreadable text gives a discarded value, replaced below by an empty
  // object, so one bad row does not fail a whole listing.
  p.seed_body = nlohmann::json::parse(r.text(7), nullptr, false);
  if (p.seed_body.is_discarded()) p.seed_body = nlohmann::json::object();
  p.seed_body_sha256 = r.text(8);
  p.created_at = r.integer(9);
  if (!r.is_null(10)) p.source_run_id = r.text(10);
  if (!r.is_null(11)) p.target_run_id = r.text(11);
  if (!r.is_null(12)) p.handled_at = r.integer(12);
  return p;
}

SqlValue text_or_null(const std::string& s) {
  return s.empty() ? SqlValue(nullptr) : SqlValue(s);
}

}  // namespace

Packet Handoffs::add(Packet packet) {
  // Eight random bytes become 16 hex digits, so an id has 19 characters with its prefix.
  packet.packet_id = "hp_" + to_hex(random_bytes(8));
  // The same canonical text is hashed and stored, so the checksum can be recomputed from the
  // seed_body column as it stands.
  const std::string body = canonical_json(packet.seed_body);
  packet.seed_body_sha256 = sha256_hex(body);
  db_.run(
      "INSERT INTO handoff_packets (packet_id, workspace_id, sender_principal_id,"
      " recipient_principal_id, status, title, summary, seed_body, seed_body_sha256, created_at,"
      " source_run_id)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {packet.packet_id, packet.workspace_id, packet.sender_principal_id,
       packet.recipient_principal_id, packet.status, packet.title, packet.summary, body,
       packet.seed_body_sha256, packet.created_at, text_or_null(packet.source_run_id)});
  return packet;
}

std::vector<Packet> Handoffs::inbound_for(const std::string& principal_id) {
  std::vector<Packet> out;
  // Membership is tested at read time, so packets vanish from the list when the recipient leaves
  // the workspace and return if they rejoin. The packet id breaks ties between equal creation
  // times, which keeps the order stable.
  db_.query(std::string("SELECT ") + kColumns +
                " FROM handoff_packets h WHERE recipient_principal_id = ? AND EXISTS (SELECT 1"
                " FROM memberships m WHERE m.workspace_id = h.workspace_id AND m.sub = ?)"
                " ORDER BY created_at DESC, packet_id",
            {principal_id, principal_id}, [&](const Row& r) { out.push_back(packet_from(r)); });
  return out;
}

std::optional<Packet> Handoffs::find(const std::string& packet_id) {
  std::optional<Packet> out;
  db_.query(std::string("SELECT ") + kColumns + " FROM handoff_packets WHERE packet_id = ?",
            {packet_id}, [&](const Row& r) { out = packet_from(r); });
  return out;
}

bool Handoffs::settle(const std::string& packet_id, const std::string& status,
                      const std::string& target_run_id, TimeMs now) {
  // One statement: of two racing settles, only one finds the packet still pending.
  db_.run(
      "UPDATE handoff_packets SET status = ?, target_run_id = ?, handled_at = ?"
      " WHERE packet_id = ? AND status = 'pending'",
      {status, text_or_null(target_run_id), now, packet_id});
  // The packet id is the primary key, so the count is 1 or 0; 0 means the packet is unknown or
  // already settled.
  return db_.changes() == 1;
}

}  // namespace halcyr
