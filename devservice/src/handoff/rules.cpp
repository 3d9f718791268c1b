#include "rules.h"

#include "../crypto.h"
#include "../json_body.h"
#include "../problem.h"

namespace halcyr {

namespace {

constexpr std::size_t kIdMax = 200;

}  // namespace

SendRequest read_send_body(const nlohmann::json& body, const std::string& sub) {
  if (auto it = body.find("sender_principal_id"); it != body.end() && !it->is_null()) {
    if (!it->is_string() || it->get_ref<const std::string&>() != sub) {
      throw forbidden(
          "The sender_principal_id is not the signed-in account; you can only send as yourself.");
    }
  }
  BodyFields fields(body);
  SendRequest out;
  auto workspace = fields.text("workspace_id", true, kIdMax);
  auto recipient = fields.text("recipient_principal_id", true, kIdMax);
  auto title = fields.text("title", true, 300);
  auto summary = fields.text("summary", false, 2000);
  auto run = fields.text("source_run_id", false, kIdMax);
  auto seed = fields.object("seed_body", true);
  if (workspace) {
    if (workspace->empty()) fields.fail("workspace_id", "must not be empty");
    // The packet lives in one workspace: a source or target elsewhere is not supported.
    for (const char* name : {"source_workspace_id", "target_workspace_id"}) {
      if (auto other = fields.text(name, false, kIdMax); other && *other != *workspace) {
        fields.fail(name, "must be the workspace_id");
      }
    }
  }
  if (recipient) {
    if (recipient->empty()) fields.fail("recipient_principal_id", "must not be empty");
    else if (*recipient == sub) fields.fail("recipient_principal_id", "must be someone other than you");
  }
  if (title && trim(*title).empty()) fields.fail("title", "must not be empty");
  fields.finish();
  out.workspace_id = *workspace;
  out.recipient_principal_id = *recipient;
  out.title = trim(*title);
  out.summary = summary.value_or("");
  out.source_run_id = run.value_or("");
  out.seed_body = std::move(*seed);
  return out;
}

std::string canonical_json(const nlohmann::json& value) {
  // nlohmann keeps object members in a std::map, so they are written in byte
  // order of their keys; dump() with no indent writes no white space.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

std::string seed_checksum(const nlohmann::json& seed_body) {
  return sha256_hex(canonical_json(seed_body));
}

}  // namespace halcyr
