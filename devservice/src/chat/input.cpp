/*
 * Turns the JSON bodies of the send and compact operations into typed inputs, or throws.
 * parse_send reads the plain fields through BodyFields and checks each attachment itself,
 * collecting errors with the path of the field at fault. Size limits come last, once the fields
 * are known to be well formed. The small text helpers after the media type checks shape what a
 * transcript shows.
 */
#include "input.h"

#include <cstdio>

#include "base64.h"
#include "json_body.h"
#include "problem.h"

namespace halcyr {

namespace {

// Capitals are not accepted, so callers lower-case the type first, as parse_send does.
bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' || c == '#' || c == '$' ||
         c == '&' || c == '^' || c == '_' || c == '.' || c == '+' || c == '-';
}

bool has_control(std::string_view text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}

std::string mib(std::size_t bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(bytes) / 1048576.0);
  return buf;
}

// Builds the path of a field, such as ["body", "attachments", 0, "name"].
nlohmann::json loc(std::initializer_list<nlohmann::json> parts) { return nlohmann::json(parts); }

}  // namespace

// Only the first slash is exempt from the token check, so "a/b/c" fails, and so does "text/plain;
// charset=utf-8" because of the semicolon and space.
bool is_media_type(std::string_view mime) {
  const auto slash = mime.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == mime.size() ||
      mime.size() > 127)
    return false;
  for (std::size_t i = 0; i < mime.size(); ++i) {
    if (i != slash && !is_token_char(mime[i])) return false;
  }
  return true;
}

bool is_limited_image(std::string_view mime) {
  return mime == "image/png" || mime == "image/jpeg" || mime == "image/gif" || mime == "image/webp";
}

// Steps over a lead byte and then its continuation bytes (10xxxxxx), so a character is never cut
// in half: two characters of "héllo" are three bytes.
std::string first_chars(const std::string& text, std::size_t count) {
  std::size_t i = 0, seen = 0;
  while (i < text.size() && seen < count) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    ++seen;
  }
  return text.substr(0, i);
}

std::string bubble_text(const std::string& text, const std::vector<std::string>& names) {
  if (names.empty()) return text;
  std::string note = "[attached: ";
  for (std::size_t i = 0; i < names.size(); ++i) note += (i ? ", " : "") + names[i];
  note += "]";
  return text.empty() ? note : text + "\n\n" + note;
}

SendInput parse_send(const nlohmann::json& body) {
  BodyFields fields(body);
  SendInput in;
  std::vector<FieldError> errors;
  // A missing or null session_id leaves the optional empty, which means a new chat; an empty
  // string is an error instead.
  if (body.contains("session_id") && !body["session_id"].is_null()) {
    if (auto id = fields.text("session_id", false, 100)) {
      if (id->empty())
        fields.fail("session_id", "must not be empty; send null to start a new chat");
      in.session_id = *id;
    }
  }
  auto text = fields.text("text", true, kMaxChatText);
  if (auto think = fields.boolean("think", false)) in.think = *think;
  std::size_t total = 0;
  if (body.contains("attachments") && !body["attachments"].is_null()) {
    const auto& list = body["attachments"];
    if (!list.is_array()) {
      fields.fail("attachments", "must be a list");
    } else if (list.size() > kMaxAttachments) {
      fields.fail("attachments", "must hold at most " + std::to_string(kMaxAttachments) + " files");
    } else {
      for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& item = list[i];
        auto bad = [&](const char* field, std::string msg) {
          errors.push_back({loc({"body", "attachments", i, field}), std::move(msg)});
        };
        if (!item.is_object()) {
          errors.push_back({loc({"body", "attachments", i}), "must be an object"});
          continue;
        }
        AttachmentInput a;
        const auto name = item.find("name");
        if (name == item.end() || !name->is_string()) {
          bad("name", "is required and must be a string");
        } else if (name->get_ref<const std::string&>().empty() ||
                   name->get_ref<const std::string&>().size() > kMaxAttachmentName) {
          bad("name", "must be 1 to " + std::to_string(kMaxAttachmentName) + " characters");
        } else if (has_control(name->get_ref<const std::string&>())) {
          bad("name", "must not hold control characters");
        } else {
          a.name = name->get<std::string>();
        }
        const auto mime = item.find("mime");
        if (mime == item.end() || !mime->is_string()) {
          bad("mime", "is required and must be a string");
        } else {
          // Lower-cased before the check because is_media_type takes lower case only, and the
          // image limit below compares exact strings.
          a.mime = lower_ascii(mime->get_ref<const std::string&>());
          if (!is_media_type(a.mime)) bad("mime", "must be a media type such as image/png");
        }
        const auto data = item.find("data_b64");
        if (data == item.end() || !data->is_string()) {
          bad("data_b64", "is required and must be a string");
        } else if (!base64_decode(data->get_ref<const std::string&>(), a.bytes)) {
          bad("data_b64", "must be standard Base64 with padding");
        }
        total += a.bytes.size();
        // An item with bad fields is added too, but errors is then not empty and the throw below
        // discards the whole input.
        in.attachments.push_back(std::move(a));
      }
    }
  }
  // Has to come before text is dereferenced, since the optional holds no value when the required
  // field could not be read.
  fields.finish();
  if (!errors.empty()) throw validation_failed(errors);
  in.text = trim(*text);
  // Tested after trimming, so text of blanks alone counts as empty; it is allowed when a file is
  // attached.
  if (in.text.empty() && in.attachments.empty()) {
    throw validation_failed(
        {{loc({"body", "text"}), "must not be empty when nothing is attached"}});
  }
  for (const auto& a : in.attachments) {
    const bool image = is_limited_image(a.mime);
    // Other image types, such as image/svg+xml, get the general file limit. A file of exactly the
    // limit passes.
    const std::size_t limit = image ? kMaxImageBytes : kMaxFileBytes;
    if (a.bytes.size() > limit) {
      throw Problem(413, "too-large", "Payload Too Large",
                    a.name + " is " + mib(a.bytes.size()) + " MB, over the " +
                        std::to_string(limit / 1048576) + " MB limit for " +
                        (image ? "an image." : "a file."));
    }
  }
  // Files can pass one by one and still fail together: three PDFs of 9 MiB each come to 27.0, over
  // the 25 allowed.
  if (total > kMaxMessageBytes) {
    throw Problem(
        413, "too-large", "Payload Too Large",
        "The attachments come to " + mib(total) + " MB, over the 25 MB limit of one message.");
  }
  return in;
}

CompactInput parse_compact(const nlohmann::json& body) {
  BodyFields fields(body);
  auto id = fields.text("session_id", true, 100);
  auto keep = fields.integer("keep", true, 0, 1000);
  auto token = fields.text("compact_token", false, 200);
  // Must run before id and keep are dereferenced; compact_token is optional and is passed on as it
  // is.
  fields.finish();
  return CompactInput{*id, static_cast<int>(*keep), token};
}

}  // namespace halcyr
