#pragma once
// Reading the bodies of project changes and turning store outcomes into
// problems. Every field problem of a body is reported at once as a 422.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "../http/message.h"
#include "../problem.h"
#include "store.h"

namespace halcyr {

class App;

constexpr std::size_t kMaxProjectName = 120;
constexpr std::size_t kMaxChannel = 40;
constexpr std::size_t kMaxSlug = 64;

// A slug: 3 to 64 characters of a–z, 0–9 and single "-" between them.
bool is_slug(const std::string& text);

// Refuses a change from a member who may only look (viewers).
void require_writer(App& app, const Request& request);

Problem project_problem(ProjectError error, const std::string& key, const std::string& id = "");

// The flow counts of the caller's workspace, for the epics' `flow_count`.
FlowCounter flow_counter(App& app, const Request& request);

ProjectDraft parse_project_create(const nlohmann::json& body);
struct ProjectRename {
  std::string name;
  std::optional<std::string> channel;
};
ProjectRename parse_project_rename(const nlohmann::json& body);
EpicDraft parse_epic_create(const nlohmann::json& body);
EpicChange parse_epic_change(const nlohmann::json& body);
std::string parse_capability_filing(const nlohmann::json& body);
struct NamedSlug {
  std::string slug;
  std::string name;
  std::string maturity;  // capabilities only
};
NamedSlug parse_product_create(const nlohmann::json& body);
ProductChange parse_product_change(const nlohmann::json& body);
NamedSlug parse_capability_create(const nlohmann::json& body);

}  // namespace halcyr
