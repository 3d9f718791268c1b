#pragma once
// Reading the bodies of the chat operations: field types, bounds, Base64 and
// the attachment limits. Field problems are one 422 listing them all; files
// over the size limits are a 413 naming the file.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace halcyr {

inline constexpr std::size_t kMaxChatText = 200000;
inline constexpr std::size_t kMaxAttachments = 20;
inline constexpr std::size_t kMaxImageBytes = 5 * 1024 * 1024;
inline constexpr std::size_t kMaxFileBytes = 10 * 1024 * 1024;
inline constexpr std::size_t kMaxMessageBytes = 25 * 1024 * 1024;
inline constexpr std::size_t kMaxAttachmentName = 255;

struct AttachmentInput {
  std::string name;
  std::string mime;  // lower case, "type/subtype"
  std::string bytes;
};

struct SendInput {
  std::optional<std::string> session_id;  // none: start a new chat
  std::string text;                       // trimmed
  bool think = false;
  std::vector<AttachmentInput> attachments;
};

struct CompactInput {
  std::string session_id;
  int keep = 0;
  std::optional<std::string> compact_token;
};

SendInput parse_send(const nlohmann::json& body);
CompactInput parse_compact(const nlohmann::json& body);

// A media type the service will name in a Content-Type header: "type/subtype"
// of token characters, nothing else.
bool is_media_type(std::string_view mime);
// The four image types with the smaller size limit.
bool is_limited_image(std::string_view mime);

// What the transcript shows for an operator turn: the text, then (after a blank
// line when there is text) "[attached: a.png, b.pdf]".
std::string bubble_text(const std::string& text, const std::vector<std::string>& names);
// At most `count` characters (UTF-8 code points) of `text`.
std::string first_chars(const std::string& text, std::size_t count);

}  // namespace halcyr
