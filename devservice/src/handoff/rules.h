#pragma once
// What a hand-off packet must be before it is stored: the send body read for
// the signed-in caller, and the checksum of its seed body.
#include <nlohmann/json.hpp>
#include <string>

namespace halcyr {

struct SendRequest {
  std::string workspace_id;
  std::string recipient_principal_id;
  std::string title;
  std::string summary;
  std::string source_run_id;  // "" when not sent
  nlohmann::json seed_body;
};

// Reads a send body for the caller `sub`. The sender is always the caller: a
// `sender_principal_id` naming anyone else is refused with 403. Every field
// problem is reported at once as a 422.
SendRequest read_send_body(const nlohmann::json& body, const std::string& sub);

// One text for one value, however it was written: object keys in byte order, no
// white space, strings as UTF-8 with only the escapes JSON requires.
std::string canonical_json(const nlohmann::json& value);
// Lower-case hex SHA-256 of the seed body's canonical JSON.
std::string seed_checksum(const nlohmann::json& seed_body);

}  // namespace halcyr
