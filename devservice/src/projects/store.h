#pragma once
// The projects (tracks) of each workspace and the integrations wired into them.
// Every workspace starts with the demo projects; held in memory for the life of
// the process. Stored secrets are kept only as their masked form.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace halcyr {

struct Integration {
  std::string name;  // the identity: one of the catalogue names
  std::string detail;
  std::string icon;
  std::string color;
  std::string status;  // connected | error | not_configured
  std::string field;   // what the secret is called
  std::string masked;  // empty when nothing is stored
  std::string error_reason;
};

struct Project {
  std::string key;
  std::string name;
  std::string kind;
  std::string channel;
  std::vector<std::string> sub_areas;
  std::vector<Integration> integrations;
};

nlohmann::json project_json(const Project& project);
nlohmann::json integration_json(const Integration& integration);

class ProjectStore {
 public:
  // In listing order.
  const std::vector<Project>& list(const std::string& workspace_id);
  const Project* find(const std::string& workspace_id, const std::string& key);
  void clear() { by_workspace_.clear(); }

 private:
  std::map<std::string, std::vector<Project>> by_workspace_;
};

}  // namespace halcyr
