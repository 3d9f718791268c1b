#pragma once
// The projects (tracks) of each workspace: their products, capabilities and
// epics, and the integrations wired into them. Every workspace starts with the
// demo projects; held in memory for the life of the process. Stored secrets
// are kept only as their masked form.
#include <functional>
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
  std::map<std::string, std::string> config;  // named settings, never secrets
};

// One repository of a project's working set.
struct RepoEntry {
  std::string name;  // unique within the project
  std::string path;  // full path on the code host, "/" separated
  std::string role;  // primary | warm
  std::string git_ref;
};

struct Capability {
  std::string capability_id;
  std::string name;
  std::string maturity;  // proposed | defined | active | retired
};

struct Product {
  std::string product_id;
  std::string name;
  std::string state;  // one of the lifecycle values
  std::string description;
  std::string sponsor;
  std::vector<Capability> capabilities;
};

struct Worktree {
  std::string path;
  std::string branch;
  bool merged = false;
};

struct Epic {
  std::string id;
  std::string title;
  std::string status;  // one of the lifecycle values
  std::optional<std::string> sub_area;
  std::string capability_id;  // empty when unassigned
  int completion_pct = 0;
  std::optional<Worktree> worktree;
};

struct Project {
  std::string key;
  std::string name;
  std::string kind;
  std::string channel;
  std::vector<std::string> sub_areas;
  std::vector<Integration> integrations;
  std::vector<Product> products;
  std::vector<Epic> epics;
  std::vector<RepoEntry> repos;
};

// Lifecycle values of epics and products, in menu order.
extern const std::vector<std::string> kLifecycle;
// Capability maturities.
extern const std::vector<std::string> kMaturities;

bool is_lifecycle(const std::string& value);
bool is_maturity(const std::string& value);

// `flow_count` of an epic: how many flows are attached to it (absent when the
// count is not known).
using FlowCounter = std::function<std::optional<int>(const std::string& epic_id)>;

nlohmann::json project_json(const Project& project, const FlowCounter& flows);
nlohmann::json epic_json(const Epic& epic, const FlowCounter& flows);
nlohmann::json product_json(const Product& product);
nlohmann::json capability_json(const Capability& capability);
nlohmann::json integration_json(const Integration& integration);
nlohmann::json repo_json(const RepoEntry& repo);

// What went wrong with a change, for the routes to turn into a problem.
enum class ProjectError { no_project, no_product, no_epic, no_capability, taken, no_integration };

template <typename T>
struct Outcome {
  std::optional<T> value;
  std::optional<ProjectError> error;
};

struct ProjectDraft {
  std::string slug;
  std::string name;
  std::string kind;
  std::string channel;
};

struct EpicDraft {
  std::string slug;
  std::string title;
  std::optional<std::string> sub_area;
  std::string lifecycle;
  int completion_pct = 0;
};

struct EpicChange {
  std::optional<std::string> title;
  std::optional<std::string> status;
};

struct ProductChange {
  std::optional<std::string> name;
  std::optional<std::string> state;
};

class ProjectStore {
 public:
  // In listing order.
  const std::vector<Project>& list(const std::string& workspace_id);
  const Project* find(const std::string& workspace_id, const std::string& key);

  Outcome<Project> create(const std::string& workspace_id, const ProjectDraft& draft);
  // Renames a project, and files it under another channel when one is given.
  Outcome<Project> rename(const std::string& workspace_id, const std::string& key,
                          const std::string& name, const std::optional<std::string>& channel);
  bool remove(const std::string& workspace_id, const std::string& key);

  Outcome<Epic> create_epic(const std::string& workspace_id, const std::string& key,
                            const EpicDraft& draft);
  Outcome<Epic> update_epic(const std::string& workspace_id, const std::string& key,
                            const std::string& id, const EpicChange& change);
  std::optional<ProjectError> remove_epic(const std::string& workspace_id, const std::string& key,
                                          const std::string& id);
  // Files an epic under one of the project's capabilities; an empty id unassigns it.
  Outcome<Epic> file_epic(const std::string& workspace_id, const std::string& key,
                          const std::string& id, const std::string& capability_id);

  Outcome<Product> create_product(const std::string& workspace_id, const std::string& key,
                                  const std::string& slug, const std::string& name);
  Outcome<Product> update_product(const std::string& workspace_id, const std::string& key,
                                  const std::string& id, const ProductChange& change);
  // Removes the product with its capabilities and the epics filed under them.
  std::optional<ProjectError> remove_product(const std::string& workspace_id,
                                             const std::string& key, const std::string& id);
  // Capability ids are unique across the project, so an epic names one alone.
  Outcome<Capability> create_capability(const std::string& workspace_id, const std::string& key,
                                        const std::string& product_id, const std::string& slug,
                                        const std::string& name, const std::string& maturity);

  // Adds or replaces an integration of the project (by name).
  Outcome<Integration> put_integration(const std::string& workspace_id, const std::string& key,
                                       const Integration& integration);
  // The remaining integrations once one is removed.
  Outcome<std::vector<Integration>> remove_integration(const std::string& workspace_id,
                                                       const std::string& key,
                                                       const std::string& name);
  Outcome<std::vector<RepoEntry>> set_repos(const std::string& workspace_id, const std::string& key,
                                            std::vector<RepoEntry> repos);

  void clear() { by_workspace_.clear(); }

 private:
  std::vector<Project>& of(const std::string& workspace_id);
  Project* mutable_find(const std::string& workspace_id, const std::string& key);
  std::map<std::string, std::vector<Project>> by_workspace_;
};

}  // namespace halcyr
