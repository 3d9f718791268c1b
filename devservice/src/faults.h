#pragma once
// Injected faults: per route, a delay, a failure status with or without a
// problem body, a Retry-After, or a dropped connection.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr {

struct Fault {
  int id = 0;
  std::optional<std::string> method;  // upper case; any when absent
  std::string path;                   // a request path or a route template
  int latency_ms = 0;
  std::optional<int> status;
  std::string body = "problem";  // problem | empty | text | json
  std::optional<std::string> retry_after;
  bool drop = false;
  std::optional<int> times;  // remaining uses; unlimited when absent
  int hits = 0;

  nlohmann::json to_json() const;
};

// Reads a fault from a request body; throws a 422 problem listing every bad field.
Fault parse_fault(const nlohmann::json& body);

class FaultTable {
 public:
  Fault add(Fault fault);
  const std::vector<Fault>& list() const { return faults_; }
  void clear() { faults_.clear(); }
  // The first armed fault matching the request, counted as used.
  std::optional<Fault> take(std::string_view method, std::string_view path,
                            std::string_view route_template);

 private:
  std::vector<Fault> faults_;
  int next_id_ = 1;
};

}  // namespace halcyr
