/*
 * Builds the exceptions that handlers throw and renders them as JSON. The factory functions fix
 * the status, slug and title, leaving the caller to give the detail or the field errors. Headers
 * are kept apart and do not appear in the document.
 */
#include "problem.h"

namespace halcyr {

// The base class is initialised first and copies detail, so moving it into detail_ afterwards is
// fine.
Problem::Problem(unsigned status, std::string slug, std::string title, std::string detail)
    : std::runtime_error(detail),
      status_(status),
      slug_(std::move(slug)),
      title_(std::move(title)),
      detail_(std::move(detail)) {}

// Replaces the errors set earlier, whereas with_header adds to the list and keeps repeated names.
Problem& Problem::with_errors(std::vector<FieldError> errors) {
  errors_ = std::move(errors);
  return *this;
}

Problem& Problem::with_header(std::string name, std::string value) {
  headers_.emplace_back(std::move(name), std::move(value));
  return *this;
}

std::string problem_type(const std::string& slug) { return "urn:halcyr:problem:" + slug; }

nlohmann::json Problem::to_json(const std::string& instance) const {
  nlohmann::json doc = {
      {"type", problem_type(slug_)}, {"title", title_},      {"status", status_},
      {"detail", detail_},           {"instance", instance},
  };
  // The errors member is left out entirely when there are none.
  if (!errors_.empty()) {
    auto list = nlohmann::json::array();
    for (const auto& e : errors_) list.push_back({{"loc", e.loc}, {"msg", e.msg}});
    doc["errors"] = std::move(list);
  }
  return doc;
}

Problem bad_request(std::string detail) {
  return Problem(400, "bad-request", "Bad request", std::move(detail));
}
Problem unauthorized(std::string detail) {
  return Problem(401, "unauthorized", "Unauthorized", std::move(detail));
}
Problem forbidden(std::string detail) {
  return Problem(403, "forbidden", "Forbidden", std::move(detail));
}
Problem not_found(std::string detail) {
  return Problem(404, "not-found", "Not found", std::move(detail));
}
Problem validation_failed(std::vector<FieldError> errors) {
  // Counted before errors is moved away below; three errors give "3 fields are invalid."
  std::string detail = errors.size() == 1 ? "1 field is invalid."
                                          : std::to_string(errors.size()) + " fields are invalid.";
  return Problem(422, "validation", "Validation failed", std::move(detail))
      .with_errors(std::move(errors));
}

}  // namespace halcyr
