/*
 * Turns a request body into a JSON object and then into typed fields. read_json_object() throws on
 * the first problem it meets, whereas the BodyFields getters record theirs and return nothing, so
 * one answer can list them all. An empty result can mean absent or wrong, so finish() has to be
 * called before the values are relied on. The text helpers at the end also serve the content-type
 * check.
 */
#include "json_body.h"

#include <cctype>

namespace halcyr {

nlohmann::json read_json_object(const Request& request, bool optional) {
  const std::string& body = request.body();
  // Comes before the content-type check, so an optional body can be left out along with its
  // header.
  if (body.empty() && optional) return nlohmann::json::object();
  const std::string type = lower_ascii(request.header("Content-Type"));
  // Parameters are cut off: "Application/JSON; charset=utf-8" becomes "application/json". Without
  // a semicolon, find() gives npos and the whole value is kept.
  const std::string media = trim(type.substr(0, type.find(';')));
  if (media != "application/json" &&
      !(media.ends_with("+json") && media.starts_with("application/"))) {
    throw Problem(415, "unsupported-media-type", "Unsupported media type",
                  "Send the body as application/json.");
  }
  if (body.empty()) throw bad_request("A JSON body is required.");
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(body);
  } catch (const nlohmann::json::parse_error& e) {
    throw bad_request("The body is not valid JSON (at byte " + std::to_string(e.byte) + ").");
  }
  // Valid JSON such as [1] or 3 parses but has no fields to read.
  if (!value.is_object()) {
    throw validation_failed({{nlohmann::json::array({"body"}), "must be a JSON object"}});
  }
  return value;
}

// True for a field sent as null, which find() treats as absent.
bool BodyFields::has(const std::string& name) const { return object_.contains(name); }

const nlohmann::json* BodyFields::find(const std::string& name, bool required) {
  auto it = object_.find(name);
  // An explicit null counts as not sent: an error if required, otherwise nothing. The pointer
  // returned points into object_ and is good only while that object lives.
  if (it == object_.end() || it->is_null()) {
    if (required) fail(name, "is required");
    return nullptr;
  }
  return &*it;
}

void BodyFields::fail(const std::string& name, const std::string& msg) {
  errors_.push_back({nlohmann::json::array({"body", name}), msg});
}

void BodyFields::fail_body(const std::string& msg) {
  errors_.push_back({nlohmann::json::array({"body"}), msg});
}

void BodyFields::forbid(const std::string& name, const std::string& msg) {
  // Tests for presence, so even a null is refused.
  if (object_.contains(name)) fail(name, msg);
}

std::optional<std::string> BodyFields::text(const std::string& name, bool required,
                                            std::size_t max_len) {
  const auto* v = find(name, required);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    fail(name, "must be a string");
    return std::nullopt;
  }
  const auto& s = v->get_ref<const std::string&>();
  if (s.size() > max_len) {
    fail(name, "must be at most " + std::to_string(max_len) + " characters");
    return std::nullopt;
  }
  return s;
}

std::optional<std::int64_t> BodyFields::integer(const std::string& name, bool required,
                                                std::int64_t min, std::int64_t max) {
  const auto* v = find(name, required);
  if (!v) return std::nullopt;
  // A number written as 3.0 is stored as floating point and refused here.
  if (!v->is_number_integer()) {
    fail(name, "must be an integer");
    return std::nullopt;
  }
  std::int64_t n = 0;
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    // Compared while still unsigned. 9223372036854775808 does not fit a signed 64-bit integer and
    // would turn negative in the cast below, getting past the upper bound.
    if (u > static_cast<std::uint64_t>(max)) {
      fail(name, "must be at most " + std::to_string(max));
      return std::nullopt;
    }
    n = static_cast<std::int64_t>(u);
  } else {
    n = v->get<std::int64_t>();
  }
  if (n < min || n > max) {
    fail(name, "must be between " + std::to_string(min) + " and " + std::to_string(max));
    return std::nullopt;
  }
  return n;
}

std::optional<bool> BodyFields::boolean(const std::string& name, bool required) {
  const auto* v = find(name, required);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) {
    fail(name, "must be a boolean");
    return std::nullopt;
  }
  return v->get<bool>();
}

std::optional<nlohmann::json> BodyFields::object(const std::string& name, bool required) {
  const auto* v = find(name, required);
  if (!v) return std::nullopt;
  if (!v->is_object()) {
    fail(name, "must be an object");
    return std::nullopt;
  }
  return *v;
}

void BodyFields::finish() const {
  // Does nothing when no problem was recorded, so it can be called unconditionally.
  if (!errors_.empty()) throw validation_failed(errors_);
}

bool is_email_shape(std::string_view text) {
  auto ok = [](char c) { return c != '@' && !std::isspace(static_cast<unsigned char>(c)); };
  const auto at = text.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  for (char c : text.substr(0, at)) {
    if (!ok(c)) return false;
  }
  const std::string_view domain = text.substr(at + 1);
  bool inner_dot = false;
  for (std::size_t i = 0; i < domain.size(); ++i) {
    if (!ok(domain[i])) return false;
    if (domain[i] == '.' && i > 0 && i + 1 < domain.size()) inner_dot = true;
  }
  return inner_dot;
}

bool has_control_characters(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return true;
    if (c == 0xc2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

// Blank text makes both ends meet and gives an empty string. The casts matter, as std::isspace is
// undefined for negative char values.
std::string trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace halcyr
