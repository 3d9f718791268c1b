/*
 * Keeps each workspace's projects in memory and turns them into JSON for the routes. Any access by
 * workspace id goes through of(), which seeds the demo projects on first use. The changing methods
 * share one path: find the project, check the target and any clash, and only then modify, so a
 * failed call leaves the project untouched. Results go back as copies in an Outcome that holds
 * either a value or an error.
 */
#include "store.h"

#include <algorithm>

#include "seed.h"

namespace halcyr {

namespace {

using json = nlohmann::json;

// Takes a pointer to the member to compare, so one search serves project keys, epic and product
// ids and integration names. A miss returns items.end(), which callers must test before they use
// the iterator.
template <typename T, typename Id>
auto find_by(std::vector<T>& items, Id T::*field, const std::string& id) {
  return std::find_if(items.begin(), items.end(), [&](const T& item) { return item.*field == id; });
}

// Searches all products of the project, because epics refer to a capability by its id alone,
// without naming the product.
bool capability_exists(const Project& p, const std::string& id) {
  for (const auto& product : p.products) {
    for (const auto& c : product.capabilities) {
      if (c.capability_id == id) return true;
    }
  }
  return false;
}

}  // namespace

// These strings are stored and compared as they stand: new products start as "proposed" and
// project_json looks for "in-flight", so renaming a value here means changing those places too.
const std::vector<std::string> kLifecycle = {"proposed", "defined", "in-flight",
                                             "closing",  "closed",  "parked"};
// Overlaps with the lifecycle but is not interchangeable: "active" is a maturity and no lifecycle
// state.
const std::vector<std::string> kMaturities = {"proposed", "defined", "active", "retired"};

bool is_lifecycle(const std::string& value) {
  return std::find(kLifecycle.begin(), kLifecycle.end(), value) != kLifecycle.end();
}

bool is_maturity(const std::string& value) {
  return std::find(kMaturities.begin(), kMaturities.end(), value) != kMaturities.end();
}

// The config object is present even when empty, while field, masked and error_reason appear only
// when they hold text.
json integration_json(const Integration& i) {
  json out = {{"name", i.name},   {"detail", i.detail}, {"icon", i.icon},
              {"color", i.color}, {"status", i.status}, {"config", json::object()}};
  if (!i.field.empty()) out["field"] = i.field;
  if (!i.masked.empty()) out["masked"] = i.masked;
  if (!i.error_reason.empty()) out["error_reason"] = i.error_reason;
  for (const auto& [name, value] : i.config) out["config"][name] = value;
  return out;
}

json repo_json(const RepoEntry& r) {
  return {{"name", r.name}, {"path", r.path}, {"role", r.role}, {"git_ref", r.git_ref}};
}

json capability_json(const Capability& c) {
  return {{"capability_id", c.capability_id}, {"name", c.name}, {"maturity", c.maturity}};
}

json product_json(const Product& p) {
  json capabilities = json::array();
  for (const auto& c : p.capabilities) capabilities.push_back(capability_json(c));
  return {{"product_id", p.product_id},   {"name", p.name},       {"state", p.state},
          {"description", p.description}, {"sponsor", p.sponsor}, {"capabilities", capabilities}};
}

// A missing sub-area, capability or worktree is sent as null, so those keys are there for every
// epic.
json epic_json(const Epic& e, const FlowCounter& flows) {
  json out = {{"id", e.id},
              {"title", e.title},
              {"status", e.status},
              {"sub_area", e.sub_area ? json(*e.sub_area) : json(nullptr)},
              {"capability_id", e.capability_id.empty() ? json(nullptr) : json(e.capability_id)},
              {"completion_pct", e.completion_pct},
              {"worktree", nullptr}};
  if (e.worktree) {
    out["worktree"] = {
        {"path", e.worktree->path}, {"branch", e.worktree->branch}, {"merged", e.worktree->merged}};
  }
  // flow_count is left out, not null, when no counter was given or the counter has no number for
  // this epic. A count of 0 is still written.
  if (auto count = flows ? flows(e.id) : std::nullopt) out["flow_count"] = *count;
  return out;
}

// Leaves out integrations and repos; those have JSON functions of their own.
json project_json(const Project& p, const FlowCounter& flows) {
  json epics = json::array();
  json products = json::array();
  int in_flight = 0;
  for (const auto& e : p.epics) {
    epics.push_back(epic_json(e, flows));
    // Counts an epic once if it is marked in flight or still has an unmerged worktree. A "closing"
    // epic with a live worktree counts; with a merged one it does not.
    if (e.status == "in-flight" || (e.worktree && !e.worktree->merged)) ++in_flight;
  }
  for (const auto& product : p.products) products.push_back(product_json(product));
  return {{"key", p.key},
          {"name", p.name},
          {"kind", p.kind},
          {"channel", p.channel},
          {"sub_areas", p.sub_areas},
          {"epics", epics},
          {"products", products},
          {"aggregate_activity",
           {{"epics_total", static_cast<int>(p.epics.size())}, {"epics_in_flight", in_flight}}}};
}

// Seeds only when the workspace has no entry. Deleting its last project leaves an empty list
// behind, so the demo projects do not come back.
std::vector<Project>& ProjectStore::of(const std::string& workspace_id) {
  auto it = by_workspace_.find(workspace_id);
  if (it == by_workspace_.end()) it = by_workspace_.emplace(workspace_id, demo_projects()).first;
  return it->second;
}

const std::vector<Project>& ProjectStore::list(const std::string& workspace_id) {
  return of(workspace_id);
}

// Null when the key is unknown. The pointer leads into the workspace's vector, and adding or
// removing a project can make it invalid.
const Project* ProjectStore::find(const std::string& workspace_id, const std::string& key) {
  return mutable_find(workspace_id, key);
}

Project* ProjectStore::mutable_find(const std::string& workspace_id, const std::string& key) {
  auto& projects = of(workspace_id);
  auto it = find_by(projects, &Project::key, key);
  return it == projects.end() ? nullptr : &*it;
}

// Keys are unique within a workspace, not across workspaces. The new project has no sub-areas,
// integrations, repos, products or epics.
Outcome<Project> ProjectStore::create(const std::string& workspace_id, const ProjectDraft& draft) {
  if (mutable_find(workspace_id, draft.slug)) return {std::nullopt, ProjectError::taken};
  Project p{draft.slug, draft.name, draft.kind, draft.channel, {}, {}, {}, {}, {}};
  of(workspace_id).push_back(p);
  return {p, std::nullopt};
}

Outcome<Project> ProjectStore::rename(const std::string& workspace_id, const std::string& key,
                                      const std::string& name,
                                      const std::optional<std::string>& channel) {
  Project* p = mutable_find(workspace_id, key);
  if (!p) return {std::nullopt, ProjectError::no_project};
  p->name = name;
  // An absent channel keeps the old one, while an empty string that is present clears it.
  if (channel) p->channel = *channel;
  return {*p, std::nullopt};
}

// Everything the project holds lives inside it, so its epics, products and integrations go with
// it. False means the key was not found.
bool ProjectStore::remove(const std::string& workspace_id, const std::string& key) {
  auto& projects = of(workspace_id);
  auto it = find_by(projects, &Project::key, key);
  if (it == projects.end()) return false;
  projects.erase(it);
  return true;
}

Outcome<Epic> ProjectStore::create_epic(const std::string& workspace_id, const std::string& key,
                                        const EpicDraft& draft) {
  Project* p = mutable_find(workspace_id, key);
  if (!p) return {std::nullopt, ProjectError::no_project};
  // Epic ids need to be unique only within their project.
  if (find_by(p->epics, &Epic::id, draft.slug) != p->epics.end())
    return {std::nullopt, ProjectError::taken};
  // Starts unfiled and without a worktree; file_epic sets the capability later.
  Epic e{draft.slug, draft.title,          draft.lifecycle, draft.sub_area,
         "",         draft.completion_pct, std::nullopt};
  p->epics.push_back(e);
  // A sub-area not seen before joins the project's list, so an epic does not name one the list
  // lacks. One already there is not added twice.
  if (e.sub_area &&
      std::find(p->sub_areas.begin(), p->sub_areas.end(), *e.sub_area) == p->sub_areas.end()) {
    p->sub_areas.push_back(*e.sub_area);
  }
  return {e, std::nullopt};
}

Outcome<Epic> ProjectStore::update_epic(const std::string& workspace_id, const std::string& key,
                                        const std::string& id, const EpicChange& change) {
  Project* p = mutable_find(workspace_id, key);
  if (!p) return {std::nullopt, ProjectError::no_project};
  auto it = find_by(p->epics, &Epic::id, id);
  if (it == p->epics.end()) return {std::nullopt, ProjectError::no_epic};
  // Each field is written only if the change carries it. The status is stored as given, so it must
  // already be one of the lifecycle values.
  if (change.title) it->title = *change.title;
  if (change.status) it->status = *change.status;
  return {*it, std::nullopt};
}

std::optional<ProjectError> ProjectStore::remove_epic(const std::string& workspace_id,
                                                      const std::string& key,
                                                      const std::string& id) {
  Project* p = mutable_find(workspace_id, key);
  if (!p) return ProjectError::no_project;
  auto it = find_by(p->epics, &Epic::id, id);
  if (it == p->epics.end()) return ProjectError::no_epic;
  // The project's sub-areas stay as they are, even if this was the last epic to use one.
  p->epics.erase(it);
  return std::nullopt;
}

Outcome<Epic> ProjectStore::file_epic(const std::string& workspace_id, const std::string& key,
                                      const std::string& id, const std::string& capability_id) {
  Project* p = mutable_find(workspace_id, key);
  if (!p) return {std::nullopt, ProjectError::no_project};
  auto it = find_by(p->epics, &Epic::id, id);
  if (it == p->epics.end()) return {std::nullopt, ProjectError::no_epic};
  // An empty id is allowed and takes the epic out of its capability. Any other id must exist in
  // this project: filing under the seed's "old-scoring" gives no_capability and leaves the epic
  // where it was.
  if (!capability_id.empty() && !capability_exists(*p, capability_id)) {
    return {std::nullopt, ProjectError::no_capability};
  }
  it->capability_id = capability_id;
  return {*it, std::nullopt};
}

Outcome<Product> ProjectStore::create_product(const std::string& workspace_id,
                                              const std::string& key, const std::string& slug,
                                              const std::string& name) {
  Project* p = mutable_find(workspace_id, key);
  if (!p) return {std::nullopt, ProjectError::no_project};
  if (find_by(p->products, &Product::product_id, slug) != p->products.end()) {
    return {std::nullopt, ProjectError::taken};
  }
  // Starts as "proposed", with empty description and sponsor and no capabilities.
  Product product{slug, name, "proposed", "", "", {}};
  p->products.push_back(product);
  return {product, std::nullopt};
}

Outcome<Product> ProjectStore::update_product(const std::string& workspace_id,
                                              const std::string& key, const std::string& id,
                                              const ProductChange& change) {
  Project* p = mutable_find(workspace_id, key);
  if (!p) return {std::nullopt, ProjectError::no_project};
  auto it = find_by(p->products, &Product::product_id, id);
  if (it == p->products.end()) return {std::nullopt, ProjectError::no_product};
  // The id is not part of the change, so a renamed product is still found under its old id.
  if (change.name) it->name = *change.name;
  if (change.state) it->state = *change.state;
  return {*it, std::nullopt};
}

std::optional<ProjectError> ProjectStore::remove_product(const std::string& workspace_id,
                                                         const std::string& key,
                                                         const std::string& id) {
  Project* p = mutable_find(workspace_id, key);
  if (!p) return ProjectError::no_project;
  auto it = find_by(p->products, &Product::product_id, id);
  if (it == p->products.end()) return ProjectError::no_product;
  // The capability ids are copied before the erase, since the erase destroys the product they
  // belong to and invalidates the iterator.
  std::vector<std::string> gone;
  for (const auto& c : it->capabilities) gone.push_back(c.capability_id);
  p->products.erase(it);
  // Removes the epics filed under the lost capabilities. Deleting the seed's "routing" loses
  // model-choice and spend-caps, and with them route-scoring, fallback-chains and budget-alerts,
  // leaving 4 of 7 epics. Unfiled epics are kept.
  std::erase_if(p->epics, [&](const Epic& e) {
    return !e.capability_id.empty() &&
           std::find(gone.begin(), gone.end(), e.capability_id) != gone.end();
  });
  return std::nullopt;
}

Outcome<Capability> ProjectStore::create_capability(
    const std::string& workspace_id, const std::string& key, const std::string& product_id,
    const std::string& slug, const std::string& name, const std::string& maturity) {
  Project* p = mutable_find(workspace_id, key);
  if (!p) return {std::nullopt, ProjectError::no_project};
  auto it = find_by(p->products, &Product::product_id, product_id);
  if (it == p->products.end()) return {std::nullopt, ProjectError::no_product};
  // The slug must be free in the whole project, not just in this product. Were two products to
  // share an id, an epic's link would be ambiguous and removing one product would delete the
  // other's epics.
  if (capability_exists(*p, slug)) return {std::nullopt, ProjectError::taken};
  Capability c{slug, name, maturity};
  it->capabilities.push_back(c);
  return {c, std::nullopt};
}

Outcome<Integration> ProjectStore::put_integration(const std::string& workspace_id,
                                                   const std::string& key,
                                                   const Integration& integration) {
  Project* p = mutable_find(workspace_id, key);
  if (!p) return {std::nullopt, ProjectError::no_project};
  // The name decides between adding and replacing. A replacement overwrites the whole entry in its
  // old position, so settings or a masked secret missing from the new one are lost, not merged.
  auto it = find_by(p->integrations, &Integration::name, integration.name);
  if (it == p->integrations.end()) {
    p->integrations.push_back(integration);
  } else {
    *it = integration;
  }
  return {integration, std::nullopt};
}

Outcome<std::vector<Integration>> ProjectStore::remove_integration(const std::string& workspace_id,
                                                                   const std::string& key,
                                                                   const std::string& name) {
  Project* p = mutable_find(workspace_id, key);
  if (!p) return {std::nullopt, ProjectError::no_project};
  auto it = find_by(p->integrations, &Integration::name, name);
  if (it == p->integrations.end()) return {std::nullopt, ProjectError::no_integration};
  p->integrations.erase(it);
  // Returns the integrations that remain, which may be an empty list; that is still a success.
  return {p->integrations, std::nullopt};
}

Outcome<std::vector<RepoEntry>> ProjectStore::set_repos(const std::string& workspace_id,
                                                        const std::string& key,
                                                        std::vector<RepoEntry> repos) {
  Project* p = mutable_find(workspace_id, key);
  if (!p) return {std::nullopt, ProjectError::no_project};
  // Replaces the whole list, so an empty one clears it. The argument is moved from here, which is
  // why the result is read back from the project.
  p->repos = std::move(repos);
  return {p->repos, std::nullopt};
}

}  // namespace halcyr
