#pragma once
// Problem documents (RFC 7807). Handlers throw `Problem`; the dispatcher turns
// it into an application/problem+json answer carrying the request path as `instance`.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace halcyr {

struct FieldError {
  nlohmann::json loc;  // list of names and indexes
  std::string msg;
};

class Problem : public std::runtime_error {
 public:
  Problem(unsigned status, std::string slug, std::string title, std::string detail);

  unsigned status() const { return status_; }
  const std::string& slug() const { return slug_; }
  const std::string& title() const { return title_; }
  const std::string& detail() const { return detail_; }
  const std::vector<FieldError>& errors() const { return errors_; }

  Problem& with_errors(std::vector<FieldError> errors);
  Problem& with_header(std::string name, std::string value);
  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }

  nlohmann::json to_json(const std::string& instance) const;

 private:
  unsigned status_;
  std::string slug_, title_, detail_;
  std::vector<FieldError> errors_;
  std::vector<std::pair<std::string, std::string>> headers_;
};

std::string problem_type(const std::string& slug);

// Common problems.
Problem bad_request(std::string detail);
Problem unauthorized(std::string detail);
Problem forbidden(std::string detail);
Problem not_found(std::string detail);
Problem validation_failed(std::vector<FieldError> errors);

}  // namespace halcyr
