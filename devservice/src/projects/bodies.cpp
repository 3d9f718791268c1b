/*
 * Reads the JSON bodies of project, epic, product and capability changes into plain structs, and
 * turns store errors into problems. Each parser wraps the body in a BodyFields, reads its fields
 * through it while failures collect there, and calls finish() before returning. Fallback values
 * such as an empty slug only fill the struct until finish() reports the failure, so nothing may
 * use a draft before that call. The role check and the flow counter serve the route handlers
 * around the parsing.
 */
#include "bodies.h"

#include <algorithm>

#include "../app.h"
#include "../json_body.h"
#include "../store/workspaces.h"
#include "../workspaces/roles.h"

namespace halcyr {

namespace {

// A trimmed display name: not blank, no control characters.
std::optional<std::string> display_name(BodyFields& fields, const std::string& field,
                                        bool required) {
  // The length limit applies to the text as sent, before the trim.
  auto raw = fields.text(field, required, kMaxProjectName);
  if (!raw) return std::nullopt;
  std::string name = trim(*raw);
  if (name.empty()) {
    fields.fail(field, "must not be blank");
    return std::nullopt;
  }
  if (has_control_characters(name)) {
    fields.fail(field, "must not contain control characters");
    return std::nullopt;
  }
  return name;
}

// Hands back even a malformed slug; the failure recorded here makes finish() refuse the body. The
// slug is not trimmed, so a space around it is an error.
std::string slug_field(BodyFields& fields) {
  auto slug = fields.text("slug", true, kMaxSlug);
  if (slug && !is_slug(*slug)) {
    fields.fail("slug", "must be 3 to 64 characters of a-z, 0-9 and single '-' between them");
  }
  return slug.value_or("");
}

std::optional<std::string> lifecycle_field(BodyFields& fields, const std::string& field,
                                           bool required) {
  auto value = fields.text(field, required, 20);
  if (value && !is_lifecycle(*value)) {
    fields.fail(field, "must be one of proposed, defined, in-flight, closing, closed, parked");
    return std::nullopt;
  }
  return value;
}

}  // namespace

bool is_slug(const std::string& text) {
  if (text.size() < 3 || text.size() > kMaxSlug) return false;
  if (text.front() == '-' || text.back() == '-') return false;
  // Remembers the last character to catch a doubled hyphen: a-b passes, while a--b fails at the
  // second one.
  char previous = 0;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok || (c == '-' && previous == '-')) return false;
    previous = c;
  }
  return true;
}

void require_writer(App& app, const Request& request) {
  const auto role = Workspaces(app.db()).role_of(request.workspace_id, request.sub);
  // A caller without a role and a stored role that parse_role does not know both count as viewer,
  // so doubt leads to refusal.
  if (!role || parse_role(*role).value_or(Role::viewer) == Role::viewer) {
    throw forbidden("Viewers can look at projects but not change them.");
  }
}

// The id names whatever was looked for inside the project; for a taken slug it is that slug.
Problem project_problem(ProjectError error, const std::string& key, const std::string& id) {
  switch (error) {
    case ProjectError::no_project:
      return not_found("There is no project " + key + " in this workspace.");
    case ProjectError::no_product:
      return not_found("There is no product " + id + " in project " + key + ".");
    case ProjectError::no_epic:
      return not_found("There is no epic " + id + " in project " + key + ".");
    case ProjectError::no_capability:
      // A 422 on the body field rather than a 404, because the capability is named in the body and
      // not in the path.
      return validation_failed({{nlohmann::json::array({"body", "capability_id"}),
                                 "is not a capability of project " + key}});
    case ProjectError::no_integration:
      return not_found("There is no integration " + id + " in project " + key + ".");
    case ProjectError::taken:
      return Problem(409, "slug-taken", "Conflict",
                     "The slug " + id + " is already taken in " + key + ".");
  }
  return not_found("Not found.");
}

FlowCounter flow_counter(App& app, const Request& request) {
  // The workspace is copied, so the counter does not depend on the request, but app is held by
  // reference and must outlive it. Flows are counted at call time, with the clock read anew for
  // each epic.
  return [&app, workspace = request.workspace_id](const std::string& epic) -> std::optional<int> {
    return static_cast<int>(app.flows().list(workspace, epic, app.clock().now()).size());
  };
}

ProjectDraft parse_project_create(const nlohmann::json& body) {
  BodyFields fields(body);
  ProjectDraft draft;
  draft.slug = slug_field(fields);
  draft.name = display_name(fields, "name", true).value_or("");
  auto kind = fields.text("kind", false, 40);
  draft.kind = trim(kind.value_or("product"));
  // all_of is true for an empty text, so emptiness is tested separately. Only a to z pass: web-app
  // is refused for its hyphen.
  const bool word = !draft.kind.empty() && std::all_of(draft.kind.begin(), draft.kind.end(),
                                                       [](char c) { return c >= 'a' && c <= 'z'; });
  if (!word) fields.fail("kind", "must be a lower-case word");
  auto source = fields.text("source_type", false, 20);
  if (source && *source != "GIT") fields.fail("source_type", "must be GIT");
  // Read only for its checks; neither this value nor source_type goes into the draft.
  fields.text("git_ref", false, 200);
  auto channel = fields.text("channel", true, kMaxChannel);
  draft.channel = trim(channel.value_or(""));
  // The test on channel limits this message to a channel that was given, as a missing one also
  // ends up as an empty text.
  if (channel && draft.channel.empty()) fields.fail("channel", "must not be blank");
  if (has_control_characters(draft.channel))
    fields.fail("channel", "must not contain control characters");
  fields.finish();
  return draft;
}

ProjectRename parse_project_rename(const nlohmann::json& body) {
  BodyFields fields(body);
  ProjectRename out;
  out.name = display_name(fields, "name", true).value_or("");
  // A channel left out stays unset in the result, which keeps it distinct from a blank one, an
  // error.
  if (auto channel = fields.text("channel", false, kMaxChannel)) {
    out.channel = trim(*channel);
    if (out.channel->empty()) fields.fail("channel", "must not be blank");
    if (has_control_characters(*out.channel))
      fields.fail("channel", "must not contain control characters");
  }
  fields.finish();
  return out;
}

EpicDraft parse_epic_create(const nlohmann::json& body) {
  BodyFields fields(body);
  EpicDraft draft;
  draft.slug = slug_field(fields);
  draft.title = display_name(fields, "title", true).value_or("");
  if (auto sub = fields.text("sub_area", false, 60)) {
    const std::string trimmed = trim(*sub);
    if (has_control_characters(trimmed))
      fields.fail("sub_area", "must not contain control characters");
    // A blank sub-area is treated like an absent one instead of being refused.
    if (!trimmed.empty()) draft.sub_area = trimmed;
  }
  draft.lifecycle = lifecycle_field(fields, "lifecycle", false).value_or("proposed");
  draft.completion_pct =
      static_cast<int>(fields.integer("completion_pct", false, 0, 100).value_or(0));
  fields.finish();
  return draft;
}

EpicChange parse_epic_change(const nlohmann::json& body) {
  BodyFields fields(body);
  EpicChange change;
  // The title may be left out, but once present it is read as required and so must be valid.
  if (fields.has("title")) change.title = display_name(fields, "title", true);
  change.status = lifecycle_field(fields, "status", false);
  // Tests presence, not the parsed values, so a title that is present but invalid does not also
  // draw this message.
  if (!fields.has("title") && !fields.has("status")) fields.fail_body("needs a title or a status");
  fields.finish();
  return change;
}

std::string parse_capability_filing(const nlohmann::json& body) {
  BodyFields fields(body);
  auto id = fields.text("capability_id", true, kMaxSlug);
  fields.finish();
  // The dereference relies on finish() not returning when the required field is missing or
  // invalid.
  return *id;
}

NamedSlug parse_product_create(const nlohmann::json& body) {
  BodyFields fields(body);
  NamedSlug out;
  out.slug = slug_field(fields);
  out.name = display_name(fields, "name", true).value_or("");
  fields.finish();
  return out;
}

ProductChange parse_product_change(const nlohmann::json& body) {
  BodyFields fields(body);
  ProductChange change;
  if (fields.has("name")) change.name = display_name(fields, "name", true);
  change.state = lifecycle_field(fields, "state", false);
  // As for epics, a change that names neither field is refused rather than accepted as doing
  // nothing.
  if (!fields.has("name") && !fields.has("state")) fields.fail_body("needs a name or a state");
  fields.finish();
  return change;
}

NamedSlug parse_capability_create(const nlohmann::json& body) {
  BodyFields fields(body);
  NamedSlug out;
  out.slug = slug_field(fields);
  out.name = display_name(fields, "name", true).value_or("");
  // The default passes through the same check as a given value, so it must stay one of the known
  // maturities.
  out.maturity = fields.text("maturity", false, 20).value_or("proposed");
  if (!is_maturity(out.maturity))
    fields.fail("maturity", "must be one of proposed, defined, active, retired");
  fields.finish();
  return out;
}

}  // namespace halcyr
