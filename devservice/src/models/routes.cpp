// Models and provider accounts: the models answer, workspace keys, accounts
// (by key or by vendor sign-in), discovery, the registry, routing pauses;
// and the simulated vendors' test controls.
#include <algorithm>

#include "../app.h"
#include "../crypto.h"
#include "../json_body.h"
#include "../problem.h"
#include "../routes/routes.h"

namespace halcyr {

namespace {

using json = nlohmann::json;

const KnownProvider& provider_or_404(const Request& request) {
  const std::string& id = request.params.at("provider_id");
  const KnownProvider* p = find_provider(id);
  if (!p) throw not_found("There is no provider " + id + ".");
  return *p;
}

// The key of a request body, checked against the provider's key shape.
std::string read_key(BodyFields& fields, const KnownProvider& provider) {
  auto key = fields.text("key", true, kMaxKeyLength + 64);
  if (!key) return "";
  const std::string trimmed = trim(*key);
  if (auto problem = key_shape_problem(provider, trimmed)) fields.fail("key", *problem);
  return trimmed;
}

// What the simulated vendor says of a well-formed key.
json validate_with_vendor(const KnownProvider& provider, const std::string& key) {
  if (key.find(kRevokedKeyMarker) != std::string::npos) {
    return {{"ok", false}, {"latency_ms", 96}, {"detail", provider.name + " refused the key: it has been revoked"}};
  }
  return {{"ok", true}, {"latency_ms", 180 + static_cast<int>(key.size() % 40)},
          {"resolved_model", vendor_catalog(provider.id).front()}};
}

bool same_key_held(const WorkspaceModels& ws, const KnownProvider& provider, const StoredSecret& sealed) {
  if (auto it = ws.shared_keys.find(provider.id); it != ws.shared_keys.end() && equal_secure(it->second.digest, sealed.digest)) {
    return true;
  }
  return std::any_of(ws.accounts.begin(), ws.accounts.end(), [&](const ProviderAccountRecord& a) {
    return a.provider_id == provider.id && !a.digest.empty() && equal_secure(a.digest, sealed.digest);
  });
}

Problem key_already_held(const KnownProvider& provider) {
  return Problem(409, "key-already-connected", "Conflict",
                 "This " + provider.name + " key is already connected in this workspace.");
}

int next_priority(const WorkspaceModels& ws, const std::string& provider_id) {
  return static_cast<int>(std::count_if(ws.accounts.begin(), ws.accounts.end(),
                                        [&](const ProviderAccountRecord& a) { return a.provider_id == provider_id; }));
}

Response save_key(App& app, Request& request) {
  const KnownProvider& provider = provider_or_404(request);
  const json body = read_json_object(request);
  BodyFields fields(body);
  const std::string key = read_key(fields, provider);
  fields.finish();
  WorkspaceModels& ws = app.models().of(request.workspace_id);
  json validation = validate_with_vendor(provider, key);
  if (validation["ok"].get<bool>()) {
    StoredSecret sealed = app.models().seal(provider, key);
    if (same_key_held(ws, provider, sealed)) throw key_already_held(provider);
    ws.shared_keys[provider.id] = std::move(sealed);
  }
  return Response::json(200, {{"validation", validation}});
}

Response connect_account(App& app, Request& request) {
  const KnownProvider& provider = provider_or_404(request);
  const json body = read_json_object(request);
  BodyFields fields(body);
  const std::string key = read_key(fields, provider);
  auto label = fields.text("label", false, 120);
  if (label && has_control_characters(*label)) fields.fail("label", "must be text on one line");
  fields.finish();
  WorkspaceModels& ws = app.models().of(request.workspace_id);
  json validation = validate_with_vendor(provider, key);
  if (!validation["ok"].get<bool>()) return Response::json(200, {{"validation", validation}});
  StoredSecret sealed = app.models().seal(provider, key);
  if (same_key_held(ws, provider, sealed)) throw key_already_held(provider);
  ProviderAccountRecord account;
  account.account_id = "acct_" + std::to_string(ws.next_account++);
  account.provider_id = provider.id;
  account.lane = "key";
  account.label = label && !trim(*label).empty() ? trim(*label) : sealed.masked;
  account.priority = next_priority(ws, provider.id);
  account.masked = sealed.masked;
  account.digest = sealed.digest;
  account.owner_sub = request.sub;
  ws.accounts.push_back(account);
  json answer = account_json(account, request.sub);
  answer["validation"] = validation;
  return Response::json(201, answer);
}

ProviderAccountRecord& own_account_or_404(WorkspaceModels& ws, const Request& request, const KnownProvider& provider) {
  const std::string& id = request.params.at("account_id");
  for (auto& a : ws.accounts) {
    if (a.account_id == id && a.provider_id == provider.id && a.owner_sub == request.sub) return a;
  }
  throw not_found("You have no " + provider.name + " account " + id + " in this workspace.");
}

Response update_account(App& app, Request& request) {
  const KnownProvider& provider = provider_or_404(request);
  const json body = read_json_object(request);
  BodyFields fields(body);
  auto enabled = fields.boolean("enabled", false);
  auto priority = fields.integer("priority", false, 0, 99);
  if (!fields.has("enabled") && !fields.has("priority")) fields.fail_body("give enabled, priority or both");
  fields.finish();
  WorkspaceModels& ws = app.models().of(request.workspace_id);
  ProviderAccountRecord& account = own_account_or_404(ws, request, provider);
  if (enabled) account.enabled = *enabled;
  if (priority) account.priority = static_cast<int>(*priority);
  return Response::json(200, account_json(account, request.sub));
}

Response list_accounts(App& app, Request& request) {
  WorkspaceModels& ws = app.models().of(request.workspace_id);
  json providers = json::array();
  for (const auto& p : known_providers()) {
    json accounts = json::array();
    for (const auto& a : ws.accounts) {
      if (a.provider_id == p.id && a.owner_sub == request.sub) accounts.push_back(account_json(a, request.sub));
    }
    if (!accounts.empty()) providers.push_back({{"provider_id", p.id}, {"accounts", accounts}});
  }
  return Response::json(200, {{"providers", providers}});
}

Response discover(App& app, Request& request) {
  const KnownProvider& provider = provider_or_404(request);
  WorkspaceModels& ws = app.models().of(request.workspace_id);
  if (!app.models().connected(ws, provider.id)) {
    return Response::json(200, {{"ok", false}, {"models", json::array()},
                                {"detail", "no " + provider.name + " credential is connected to ask with"}});
  }
  if (app.models().controls().failing_discovery.contains(provider.id)) {
    return Response::json(200, {{"ok", false}, {"models", json::array()},
                                {"detail", provider.name + " did not answer the catalogue request"}});
  }
  json models = json::array();
  for (const auto& id : vendor_catalog(provider.id)) models.push_back({{"id", id}});
  return Response::json(200, {{"ok", true}, {"models", models}});
}

bool is_model_id(const std::string& id) {
  return !id.empty() && id.size() <= 128 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == ':';
  });
}

Response add_to_registry(App& app, Request& request) {
  const std::string& model_id = request.params.at("model_id");
  const json body = read_json_object(request);
  BodyFields fields(body);
  auto provider_id = fields.text("provider", true, 64);
  auto status = fields.text("status", true, 32);
  auto version = fields.text("version", true, 32);
  const KnownProvider* provider = provider_id ? find_provider(*provider_id) : nullptr;
  if (provider_id && !provider) fields.fail("provider", "is not a known provider");
  if (status && *status != "active" && *status != "retired") fields.fail("status", "must be active or retired");
  fields.finish();
  if (!is_model_id(model_id)) {
    throw validation_failed({{json::array({"path", "model_id"}), "must be letters, digits, and - . _ : (at most 128)"}});
  }
  WorkspaceModels& ws = app.models().of(request.workspace_id);
  auto it = std::find_if(ws.models.begin(), ws.models.end(), [&](const ModelEntry& m) { return m.model_id == model_id; });
  if (it == ws.models.end()) {
    ws.models.push_back({model_id, model_id, "", "registry · added from the vendor catalogue",
                         provider->name + " · catalogue", provider->id, 0});
  }
  return Response::json(200, {{"model_id", model_id}, {"provider", provider->id}, {"status", *status}, {"version", *version}});
}

Response set_routing(App& app, Request& request) {
  const KnownProvider& provider = provider_or_404(request);
  const json body = read_json_object(request);
  BodyFields fields(body);
  auto enabled = fields.boolean("enabled", true);
  fields.finish();
  WorkspaceModels& ws = app.models().of(request.workspace_id);
  if (*enabled) {
    ws.paused.erase(provider.id);
  } else {
    ws.paused.insert(provider.id);
  }
  return Response::json(200, {{"provider_id", provider.id}, {"enabled", *enabled}});
}

Response start_sign_in(App& app, Request& request) {
  const KnownProvider& provider = provider_or_404(request);
  WorkspaceModels& ws = app.models().of(request.workspace_id);
  const TimeMs now = app.clock().now();
  std::erase_if(ws.sign_ins, [&](const auto& entry) { return entry.second.expires_at <= now; });
  const std::string state = base64url_encode(random_bytes(18));
  ws.sign_ins[state] = {provider.id, request.sub, now + kSignInLifetimeMs};
  const std::string url = "https://signin." + provider.id + ".example/oauth/authorize?response_type=code" +
                          "&client_id=halcyr&scope=inference&state=" + state;
  return Response::json(200, {{"authorize_url", url}, {"state", state}});
}

Response complete_sign_in(App& app, Request& request) {
  const KnownProvider& provider = provider_or_404(request);
  const json body = read_json_object(request);
  BodyFields fields(body);
  auto pasted = fields.text("code", true, 2048);
  auto state = fields.text("state", true, 256);
  std::string code;
  if (pasted) {
    const std::string whole = trim(*pasted);
    code = whole.substr(0, whole.find('#'));
    const bool carries_state = whole.find('#') != std::string::npos;
    if (code.empty() || has_control_characters(code)) fields.fail("code", "paste the code the callback page shows");
    if (carries_state && state && whole.substr(whole.find('#') + 1) != *state) {
      fields.fail("code", "this code belongs to another sign-in; start again");
    }
  }
  fields.finish();
  WorkspaceModels& ws = app.models().of(request.workspace_id);
  auto it = ws.sign_ins.find(*state);
  if (it == ws.sign_ins.end() || it->second.sub != request.sub || it->second.provider_id != provider.id ||
      it->second.expires_at <= app.clock().now()) {
    throw bad_request("This sign-in has expired or was already used; start it again.");
  }
  ws.sign_ins.erase(it);
  ProviderAccountRecord account;
  account.account_id = "acct_" + std::to_string(ws.next_account++);
  account.provider_id = provider.id;
  account.lane = "subscription";
  account.label = provider.name + " seat " + std::to_string(next_priority(ws, provider.id) + 1);
  account.plan = provider.seat_plan;
  account.priority = next_priority(ws, provider.id);
  account.owner_sub = request.sub;
  ws.accounts.push_back(account);
  return Response::json(201, {{"account", account_json(account, request.sub)}});
}

json controls_json(const ModelControls& c) {
  json failing = json::array();
  for (const auto& p : c.failing_discovery) failing.push_back(p);
  return {{"failing_discovery", failing}};
}

Response set_controls(App& app, Request& request) {
  const json body = read_json_object(request);
  BodyFields fields(body);
  std::set<std::string> failing;
  if (auto it = body.find("failing_discovery"); it == body.end() || !it->is_array()) {
    fields.fail("failing_discovery", "must be a list of provider ids");
  } else {
    for (const auto& p : *it) {
      if (!p.is_string() || !find_provider(p.get<std::string>())) {
        fields.fail("failing_discovery", "lists a provider that is not known");
        break;
      }
      failing.insert(p.get<std::string>());
    }
  }
  fields.finish();
  app.models().controls().failing_discovery = std::move(failing);
  return Response::json(200, controls_json(app.models().controls()));
}

}  // namespace

void add_model_routes(Router& router, App& app) {
  router.add("GET", "/v1/models", Access::workspace, [&app](Request& r) {
    return Response::json(200, models_json(app.models(), app.models().of(r.workspace_id), app.clock().now()));
  });
  router.add("GET", "/v1/providers/accounts", Access::workspace, [&app](Request& r) { return list_accounts(app, r); });
  router.add("POST", "/v1/providers/{provider_id}/key", Access::workspace, [&app](Request& r) { return save_key(app, r); });
  router.add("DELETE", "/v1/providers/{provider_id}/key", Access::workspace, [&app](Request& r) {
    const KnownProvider& provider = provider_or_404(r);
    WorkspaceModels& ws = app.models().of(r.workspace_id);
    if (ws.shared_keys.erase(provider.id) == 0 && ws.env_keys.erase(provider.id) == 0) {
      throw not_found("No " + provider.name + " key is stored in this workspace.");
    }
    return Response::no_content();
  });
  router.add("GET", "/v1/providers/{provider_id}/models", Access::workspace, [&app](Request& r) { return discover(app, r); });
  router.add("POST", "/v1/providers/{provider_id}/accounts", Access::workspace, [&app](Request& r) { return connect_account(app, r); });
  router.add("PATCH", "/v1/providers/{provider_id}/accounts/{account_id}", Access::workspace,
             [&app](Request& r) { return update_account(app, r); });
  router.add("DELETE", "/v1/providers/{provider_id}/accounts/{account_id}", Access::workspace, [&app](Request& r) {
    const KnownProvider& provider = provider_or_404(r);
    WorkspaceModels& ws = app.models().of(r.workspace_id);
    const std::string id = own_account_or_404(ws, r, provider).account_id;
    std::erase_if(ws.accounts, [&](const ProviderAccountRecord& a) { return a.account_id == id; });
    return Response::no_content();
  });
  router.add("POST", "/v1/providers/{provider_id}/oauth/start", Access::workspace, [&app](Request& r) { return start_sign_in(app, r); });
  router.add("POST", "/v1/providers/{provider_id}/oauth/complete", Access::workspace, [&app](Request& r) { return complete_sign_in(app, r); });
  router.add("PUT", "/v1/registry/models/{model_id}", Access::workspace, [&app](Request& r) { return add_to_registry(app, r); });
  router.add("POST", "/v1/routing/providers/{provider_id}", Access::workspace, [&app](Request& r) { return set_routing(app, r); });

  router.add("GET", "/_dev/models", Access::test_control,
             [&app](Request&) { return Response::json(200, controls_json(app.models().controls())); });
  router.add("POST", "/_dev/models", Access::test_control, [&app](Request& r) { return set_controls(app, r); });
}

}  // namespace halcyr
