// The bridge: commands called by name with a JSON object of arguments, answering a JSON result
// or an error text. Refusals happen before any command runs.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kestrow/config.h"
#include "kestrow/expected.h"
#include "kestrow/permissions.h"
#include "kestrow/png_save.h"

namespace kestrow {

struct BridgeRequest {
  std::string command;
  std::string argsJson;  // the arguments as JSON text, as the page sent them
  std::string origin;    // the calling frame's origin, as the web view reports it
  std::string window;    // the label of the calling window
};

struct BridgeResponse {
  bool ok = false;
  nlohmann::json value;  // the result when ok
  std::string error;     // the error text otherwise

  static BridgeResponse success(nlohmann::json v) { return {true, std::move(v), {}}; }
  static BridgeResponse failure(std::string e) { return {false, nullptr, std::move(e)}; }
};

enum class ArgKind {
  kText,        // a JSON string, required
  kTextOrNull,  // a JSON string or null, required (the opener's `with`)
};

struct ArgSpec {
  std::string name;
  ArgKind kind = ArgKind::kText;
};

struct CommandSpec {
  std::string name;
  std::vector<ArgSpec> args;
  std::function<BridgeResponse(const nlohmann::json& args)> run;
};

/// What the platform layer provides to the commands.
class Platform {
 public:
  virtual ~Platform() = default;
  virtual Expected<std::string> downloadsDir() = 0;
  /// Hands an address to the system's default handler.
  virtual Expected<Unit> openUri(const std::string& url) = 0;
  virtual Expected<Unit> startDragging() = 0;
  virtual Expected<Unit> toggleMaximize() = 0;
};

class Bridge {
 public:
  using Observer = std::function<void(const BridgeRequest&, const BridgeResponse&)>;

  void setPermissions(PermissionSet permissions) { permissions_ = std::move(permissions); }
  const PermissionSet& permissions() const { return permissions_; }

  void registerCommand(CommandSpec spec);
  bool knows(const std::string& command) const { return commands_.count(command) != 0; }

  /// Refuses unknown commands, commands outside the permission set (window, origin), arguments
  /// that are not a JSON object, and missing or non-text arguments; then runs the command.
  BridgeResponse dispatch(const BridgeRequest& request) const;

  /// Test builds record every call through this; it sees refusals too.
  void setObserver(Observer observer) { observer_ = std::move(observer); }

 private:
  BridgeResponse refuseOrRun(const BridgeRequest& request) const;

  PermissionSet permissions_;
  std::map<std::string, CommandSpec, std::less<>> commands_;
  Observer observer_;
};

/// Registers the host's commands: save_diagram_png, open_url (scope "https://**"),
/// start_dragging, internal_toggle_maximize, app_name, app_version, app_identifier.
/// `platform` must outlive the bridge.
void registerHostCommands(Bridge& bridge, const HostConfig& config, Platform& platform);

}  // namespace kestrow
