/*
 * Turns a page's command request into an answer, through checks that run in a fixed order: the
 * command is registered, the permission set allows it, the arguments are a JSON object, and the
 * declared keys have the right kind. Only then does the command's handler run.
 * registerHostCommands() supplies the handlers, which call the platform or return configuration
 * values, and it must run before requests for those commands can succeed.
 */
#include "kestrow/bridge.h"

#include "kestrow/opener.h"

namespace kestrow {

using nlohmann::json;

// A later spec with the same name replaces the earlier one. The name is copied first so that the
// key does not depend on the spec being moved.
void Bridge::registerCommand(CommandSpec spec) {
  std::string name = spec.name;
  commands_[name] = std::move(spec);
}

BridgeResponse Bridge::dispatch(const BridgeRequest& request) const {
  BridgeResponse response = refuseOrRun(request);
  // The observer, when set, sees refused requests as well as completed ones, and sees them before
  // the caller gets the response.
  if (observer_) observer_(request, response);
  return response;
}

BridgeResponse Bridge::refuseOrRun(const BridgeRequest& request) const {
  auto it = commands_.find(request.command);
  if (it == commands_.end()) {
    return BridgeResponse::failure("unknown command: " + request.command);
  }
  // Decided before the arguments are parsed, so a caller without permission learns nothing about
  // the shape of the arguments.
  switch (permissions_.decide(request.command, request.origin, request.window)) {
    case PermissionDecision::kAllowed:
      break;
    case PermissionDecision::kCommandNotInSet:
      return BridgeResponse::failure("command " + request.command +
                                     " is not allowed by the permission set");
    case PermissionDecision::kWrongWindow:
      return BridgeResponse::failure("command " + request.command + " is not allowed in window \"" +
                                     request.window + "\"");
    case PermissionDecision::kWrongOrigin:
      return BridgeResponse::failure("command " + request.command +
                                     " is not allowed for origin \"" + request.origin + "\"");
  }
  // With exceptions off, malformed text yields a discarded value instead of a throw. Valid JSON
  // that is no object, such as "[]", is refused by the same test.
  json args = json::parse(request.argsJson, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded() || !args.is_object()) {
    return BridgeResponse::failure("invalid arguments for command " + request.command +
                                   ": expected a JSON object");
  }
  const CommandSpec& spec = it->second;
  // Handlers index their keys without checking, so this loop is what guarantees that a declared
  // key exists and has a usable type. Undeclared keys are not rejected.
  for (const ArgSpec& arg : spec.args) {
    auto found = args.find(arg.name);
    if (found == args.end()) {
      return BridgeResponse::failure("command " + request.command + " missing required key " +
                                     arg.name);
    }
    bool fits = found->is_string() || (arg.kind == ArgKind::kTextOrNull && found->is_null());
    if (!fits) {
      return BridgeResponse::failure("invalid argument " + arg.name + " for command " +
                                     request.command + ": expected text");
    }
  }
  return spec.run(args);
}

void registerHostCommands(Bridge& bridge, const HostConfig& config, Platform& platform) {
  // The handlers keep this pointer, so the platform must outlive the bridge.
  Platform* p = &platform;
  bridge.registerCommand({"save_diagram_png",
                          {{"name", ArgKind::kText}, {"dataBase64", ArgKind::kText}},
                          [p](const json& args) {
                            // The folder is passed as a function, so it is looked up only once the
                            // payload has decoded.
                            auto saved =
                                saveDiagramPng(args["name"].get_ref<const std::string&>(),
                                               args["dataBase64"].get_ref<const std::string&>(),
                                               [p] { return p->downloadsDir(); });
                            if (!saved) return BridgeResponse::failure(saved.error());
                            return BridgeResponse::success(saved.value());
                          }});
  bridge.registerCommand(
      {"open_url",
       {{"url", ArgKind::kText}, {"with", ArgKind::kTextOrNull}},
       [p](const json& args) {
         const auto& url = args["url"].get_ref<const std::string&>();
         // The scope is tested before "with", so a URL outside it is reported as such even when an
         // application is named too.
         if (!openerScopeAllows(url)) {
           return BridgeResponse::failure("not allowed to open url " + url +
                                          ": outside the opener scope " +
                                          std::string(kOpenerScopePattern));
         }
         if (!args["with"].is_null()) {
           return BridgeResponse::failure("opening with a named application is not allowed");
         }
         auto opened = p->openUri(url);
         if (!opened) return BridgeResponse::failure("failed to open url: " + opened.error());
         return BridgeResponse::success(nullptr);
       }});
  bridge.registerCommand({"start_dragging", {}, [p](const json&) {
                            auto done = p->startDragging();
                            if (!done) return BridgeResponse::failure(done.error());
                            return BridgeResponse::success(nullptr);
                          }});
  bridge.registerCommand({"internal_toggle_maximize", {}, [p](const json&) {
                            auto done = p->toggleMaximize();
                            if (!done) return BridgeResponse::failure(done.error());
                            return BridgeResponse::success(nullptr);
                          }});
  // The three information commands capture copies of their strings, so they do not depend on the
  // lifetime of config.
  bridge.registerCommand({"app_name", {}, [name = config.productName](const json&) {
                            return BridgeResponse::success(name);
                          }});
  bridge.registerCommand({"app_version", {}, [version = config.version](const json&) {
                            return BridgeResponse::success(version);
                          }});
  bridge.registerCommand({"app_identifier", {}, [id = config.bundleIdentifier](const json&) {
                            return BridgeResponse::success(id);
                          }});
}

}  // namespace kestrow
