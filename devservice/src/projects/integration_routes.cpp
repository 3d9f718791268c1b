// A project's integrations (add and connect, replace credentials, test,
// remove) and its repository working set. Secrets are checked on the way in
// and kept only masked; they are never echoed, logged or stored in clear.
#include <algorithm>
#include <set>

#include "../app.h"
#include "../json_body.h"
#include "../problem.h"
#include "bodies.h"
#include "integrations.h"
#include "routes.h"
#include "store.h"

namespace halcyr {

namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxSecret = 4096;
// The error text in read_credentials spells out 300, so the two must change together.
constexpr std::size_t kMaxSetting = 300;
// The message in read_repos repeats this number as well.
constexpr std::size_t kMaxRepos = 200;

// Turns an unknown project into a 404, so handlers can use the result without a null check.
const Project& project_of(App& app, const Request& request) {
  const std::string& key = request.params.at("key");
  const Project* project = app.projects().find(request.workspace_id, key);
  if (!project) throw project_problem(ProjectError::no_project, key);
  return *project;
}

// Finds what the project has added, while entry_of finds what could be added at all. The pointer
// leads into the project's own list and is null when the name is not there.
const Integration* listed(const Project& project, const std::string& name) {
  for (const auto& i : project.integrations) {
    if (i.name == name) return &i;
  }
  return nullptr;
}

const CatalogueEntry& entry_of(const Request& request) {
  const std::string& name = request.params.at("name");
  const CatalogueEntry* entry = catalogue_entry(name);
  if (!entry) throw not_found("There is no integration called " + name + ".");
  return *entry;
}

// Holds the secret in the clear while a request is handled; handlers pass on only its masked form.
// The settings in config are known, trimmed and not blank.
struct Credentials {
  std::string secret;
  std::map<std::string, std::string> config;
};

// The secret (required unless the integration takes none) and the known settings.
Credentials read_credentials(const json& body, const CatalogueEntry& entry, bool secret_required) {
  BodyFields fields(body);
  Credentials out;
  // An empty field name in the catalogue marks an integration without a secret. Sending one is
  // then an error rather than being ignored.
  if (entry.field.empty()) {
    fields.forbid("secret", entry.name + " takes no secret");
  } else if (auto secret = fields.text("secret", secret_required, kMaxSecret)) {
    out.secret = trim(*secret);
    if (out.secret.empty()) fields.fail("secret", "must not be blank");
    if (has_control_characters(out.secret))
      fields.fail("secret", "must not contain control characters");
  }
  if (auto config = fields.object("config", false)) {
    // Unknown names are reported instead of dropped. The type test has to come first in the second
    // branch, because get_ref throws on a value that is not a string.
    for (const auto& [name, value] : config->items()) {
      const bool known =
          std::find(entry.settings.begin(), entry.settings.end(), name) != entry.settings.end();
      if (!known) {
        fields.fail("config", "has no setting " + name + " for " + entry.name);
      } else if (!value.is_string() || value.get_ref<const std::string&>().size() > kMaxSetting ||
                 has_control_characters(value.get_ref<const std::string&>())) {
        fields.fail("config", name + " must be text of at most 300 characters");
      } else if (!trim(value.get_ref<const std::string&>()).empty()) {
        out.config[name] = trim(value.get_ref<const std::string&>());
      }
    }
  }
  // Runs on the collected settings, so a required one sent as blank text fails here too: it was
  // skipped above and never reached config.
  for (const auto& name : entry.required) {
    if (!out.config.contains(name)) fields.fail("config", name + " is required for " + entry.name);
  }
  fields.finish();
  return out;
}

// The values are given by position and must follow the order in which Integration declares its
// fields. The connect handler overwrites the status, the mask and the settings.
Integration fresh(const CatalogueEntry& entry) {
  return {entry.name,  entry.detail, entry.icon, entry.color, "not_configured",
          entry.field, "",           "",         {}};
}

// A path on the code host: "/" separated, no empty, "." or ".." segment.
bool is_repo_path(const std::string& path) {
  if (path.empty() || path.size() > 300 || has_control_characters(path)) return false;
  // Walks the path one segment at a time. For org/app it checks org, moves start to 4, checks app,
  // finds no further slash and accepts. A leading, doubled or trailing slash leaves an empty
  // segment: in org/ start becomes 4, the length of the text, and the rest is empty.
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find('/', start);
    const std::string segment =
        path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// An empty ref passes, which lets a repository leave its branch out.
bool is_git_ref(const std::string& ref) {
  if (ref.size() > 200 || has_control_characters(ref)) return false;
  for (char c : ref) {
    if (c == ' ' || c == '~' || c == '^' || c == ':' || c == '\\') return false;
  }
  return ref.find("..") == std::string::npos;
}

std::vector<RepoEntry> read_repos(const json& body) {
  BodyFields fields(body);
  std::vector<RepoEntry> repos;
  const auto it = body.find("repos");
  if (it == body.end() || !it->is_array()) {
    fields.fail("repos", "must be a list");
    // finish() has to end the function here, since the code below dereferences the iterator as a
    // list.
    fields.finish();
  }
  if (it->size() > kMaxRepos) fields.fail("repos", "must hold at most 200 repositories");
  std::set<std::string> names;
  int primaries = 0;
  for (const auto& item : *it) {
    // Gives nothing for an item that is not an object, a missing key or a value that is not text.
    // Such input becomes an empty string and meets the ordinary checks below instead of raising a
    // JSON type error.
    const auto text = [&](const char* key) {
      auto v = item.is_object() ? item.find(key) : item.end();
      return v != item.end() && v->is_string() ? std::optional<std::string>(v->get<std::string>())
                                               : std::nullopt;
    };
    RepoEntry r{trim(text("name").value_or("")), trim(text("path").value_or("")),
                text("role").value_or(""), trim(text("git_ref").value_or(""))};
    // A bad name is not added to the set, so two blank names are reported as blank and not as
    // duplicates.
    if (r.name.empty() || r.name.size() > 100 || has_control_characters(r.name)) {
      fields.fail("repos", "every repository needs a name of 1 to 100 characters");
    } else if (!names.insert(r.name).second) {
      fields.fail("repos", "the name " + r.name + " is used twice");
    }
    if (!is_repo_path(r.path))
      fields.fail("repos", "every repository needs a \"/\" separated path");
    // The role is compared without trimming, so it must match exactly; a missing one is empty and
    // fails.
    if (r.role != "primary" && r.role != "warm")
      fields.fail("repos", "role must be primary or warm");
    if (r.role == "primary") ++primaries;
    if (!is_git_ref(r.git_ref)) fields.fail("repos", "git_ref is not a branch name");
    // Invalid entries are added as well, but finish() refuses the whole list before it is
    // returned.
    repos.push_back(std::move(r));
  }
  // No primary at all is accepted; only a second one is an error.
  if (primaries > 1) fields.fail("repos", "only one repository can be primary");
  fields.finish();
  return repos;
}

json repos_json(const std::vector<RepoEntry>& repos) {
  json list = json::array();
  for (const auto& r : repos) list.push_back(repo_json(r));
  return {{"repos", list}};
}

}  // namespace

void add_integration_routes(Router& router, App& app) {
  router.add(
      "POST", "/v1/projects/{key}/integrations/{name}/connect", Access::workspace,
      [&app](Request& request) {
        require_writer(app, request);
        const Project& project = project_of(app, request);
        const CatalogueEntry& entry = entry_of(request);
        // Only a connected integration blocks this route. One that is listed in another state,
        // such as error, may be connected again and is built afresh.
        if (const Integration* existing = listed(project, entry.name);
            existing && existing->status == "connected") {
          throw Problem(409, "integration-connected", "Conflict",
                        entry.name + " is already connected; replace its credentials instead.");
        }
        const Credentials creds =
            read_credentials(read_json_object(request, true), entry, !entry.field.empty());
        // A refused secret is a normal answer with status 200, ok false and the reason. Returning
        // here leaves the store unchanged.
        if (const std::string refused = check_secret(entry, creds.secret); !refused.empty()) {
          return Response::json(200, {{"ok", false}, {"reason", refused}});
        }
        // Built from the catalogue and not from an earlier entry, so an old error reason does not
        // carry over.
        Integration made = fresh(entry);
        made.status = "connected";
        // The stored entry receives the mask only; the clear secret ends with creds when the
        // handler returns.
        made.masked = entry.field.empty() ? "" : mask_secret(creds.secret);
        made.config = creds.config;
        app.projects().put_integration(request.workspace_id, project.key, made);
        return Response::json(200, {{"ok", true}, {"integration", integration_json(made)}});
      });

  router.add("POST", "/v1/projects/{key}/integrations/{name}/credentials", Access::workspace,
             [&app](Request& request) {
               require_writer(app, request);
               const Project& project = project_of(app, request);
               const CatalogueEntry& entry = entry_of(request);
               const Integration* existing = listed(project, entry.name);
               // Credentials can be replaced only on an integration the project already lists; a
               // new one has to go through connect.
               if (!existing)
                 throw project_problem(ProjectError::no_integration, project.key, entry.name);
               const Credentials creds =
                   read_credentials(read_json_object(request), entry, !entry.field.empty());
               // Works on a copy, so the changes count only once put_integration stores them
               // below.
               Integration next = *existing;
               // The settings are replaced as a whole: one left out of the body is gone
               // afterwards, also when the secret is refused.
               next.config = creds.config;
               if (const std::string refused = check_secret(entry, creds.secret); refused.empty()) {
                 next.status = "connected";
                 next.error_reason.clear();
                 if (!entry.field.empty()) next.masked = mask_secret(creds.secret);
               } else {
                 // A refused secret is not kept: the stored one (if any) stays as it was.
                 next.status = "error";
                 next.error_reason = refused;
               }
               app.projects().put_integration(request.workspace_id, project.key, next);
               return Response::json(200, {{"integration", integration_json(next)}});
             });

  router.add("POST", "/v1/projects/{key}/integrations/{name}/validate", Access::workspace,
             [&app](Request& request) {
               require_writer(app, request);
               const Project& project = project_of(app, request);
               const CatalogueEntry& entry = entry_of(request);
               const Integration* existing = listed(project, entry.name);
               if (!existing)
                 throw project_problem(ProjectError::no_integration, project.key, entry.name);
               // The test judges the stored state alone, as only the mask is at hand. A missing
               // mask gives an error, an entry already in error stays so, and otherwise the entry
               // becomes connected. Leaving the error state takes new credentials or a new
               // connect.
               Integration next = *existing;
               // Integrations without a secret have no mask by design, so the missing mask counts
               // only when the catalogue names a field.
               if (!entry.field.empty() && next.masked.empty()) {
                 next.status = "error";
                 next.error_reason =
                     "Nothing is stored to test — paste the " + entry.field + " first.";
               } else if (next.status != "error") {
                 next.status = "connected";
                 next.error_reason.clear();
               }
               app.projects().put_integration(request.workspace_id, project.key, next);
               return Response::json(200, {{"integration", integration_json(next)}});
             });

  router.add("DELETE", "/v1/projects/{key}/integrations/{name}", Access::workspace,
             [&app](Request& request) {
               require_writer(app, request);
               const std::string& key = request.params.at("key");
               const std::string& name = request.params.at("name");
               // The name is not checked against the catalogue first; the store decides whether it
               // is there and returns the integrations that remain.
               auto left = app.projects().remove_integration(request.workspace_id, key, name);
               if (left.error) throw project_problem(*left.error, key, name);
               json list = json::array();
               for (const auto& i : *left.value) list.push_back(integration_json(i));
               return Response::json(200, {{"integrations", list}});
             });

  router.add("GET", "/v1/projects/{key}/integrations/{name}/repo-candidates", Access::workspace,
             [&app](Request& request) {
               // There is no writer check, so viewers can list the candidates too.
               const Project& project = project_of(app, request);
               const CatalogueEntry& entry = entry_of(request);
               // Tested before the connection, so an integration that hosts no code gives a 404
               // and never the advice to connect it.
               if (!entry.code_host) throw not_found(entry.name + " has no repositories.");
               const Integration* existing = listed(project, entry.name);
               if (!existing || existing->status != "connected") {
                 throw Problem(
                     409, "integration-not-connected", "Conflict",
                     "Connect " + entry.name + " first; the repositories come from its token.");
               }
               json list = json::array();
               for (const auto& [path, name] : repo_candidates(entry.name))
                 list.push_back({{"path", path}, {"name", name}});
               return Response::json(200, {{"candidates", list}});
             });

  router.add("GET", "/v1/projects/{key}/repos", Access::workspace, [&app](Request& request) {
    return Response::json(200, repos_json(project_of(app, request).repos));
  });

  router.add("PUT", "/v1/projects/{key}/repos", Access::workspace, [&app](Request& request) {
    require_writer(app, request);
    const std::string& key = request.params.at("key");
    // Called only for its 404, so an unknown project is reported before the body is read.
    project_of(app, request);
    std::vector<RepoEntry> repos = read_repos(read_json_object(request));
    auto saved = app.projects().set_repos(request.workspace_id, key, std::move(repos));
    // The store does its own lookup and can still report an error, which must be checked before
    // the value is used.
    if (saved.error) throw project_problem(*saved.error, key);
    return Response::json(200, repos_json(*saved.value));
  });
}

}  // namespace halcyr
