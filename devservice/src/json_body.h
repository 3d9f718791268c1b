#pragma once
// Reading JSON bodies: the content type, the syntax and each field's type and
// bounds. Every field problem is gathered and reported at once as a 422.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "http/message.h"
#include "problem.h"

namespace halcyr {

// The body as a JSON object. 415 when not sent as JSON, 400 when empty (unless
// `optional`, which gives an empty object) or not JSON, 422 when not an object.
nlohmann::json read_json_object(const Request& request, bool optional = false);

class BodyFields {
 public:
  explicit BodyFields(const nlohmann::json& object) : object_(object) {}

  std::optional<std::string> text(const std::string& name, bool required, std::size_t max_len);
  std::optional<std::int64_t> integer(const std::string& name, bool required, std::int64_t min,
                                      std::int64_t max);
  std::optional<bool> boolean(const std::string& name, bool required);
  std::optional<nlohmann::json> object(const std::string& name, bool required);
  // Refuses a field that may not be sent.
  void forbid(const std::string& name, const std::string& msg);
  void fail(const std::string& name, const std::string& msg);
  // A problem with the body as a whole rather than one field.
  void fail_body(const std::string& msg);
  bool has(const std::string& name) const;

  // Throws the gathered 422 problem, if any.
  void finish() const;

 private:
  const nlohmann::json* find(const std::string& name, bool required);
  const nlohmann::json& object_;
  std::vector<FieldError> errors_;
};

// The same rule the sign-in form applies: something@something.something, no
// blanks and exactly one at sign.
bool is_email_shape(std::string_view text);
std::string trim(std::string_view text);
// C0 controls, DEL and C1 controls (U+0080 to U+009F in UTF-8): what a terminal
// may take for an escape sequence.
bool has_control_characters(std::string_view text);
std::string lower_ascii(std::string_view text);

}  // namespace halcyr
