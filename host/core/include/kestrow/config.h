// The host configuration: values fixed when the host is built.
#pragma once

#include <string>

namespace kestrow {

struct WindowConfig {
  std::string label = "main";
  std::string title = "Halcyr";
  int width = 1280;
  int height = 832;
  int minWidth = 900;
  int minHeight = 600;
  // Where the window buttons sit, from the top-left corner (the macOS inset is 20, 20).
  int buttonInsetX = 20;
  int buttonInsetY = 20;
};

struct HostConfig {
  std::string productName;
  std::string version;
  std::string bundleIdentifier;
  /// The origin whose root serves the interface, with path "/" (a build setting).
  std::string deploymentOrigin;
  /// The development interface address, used instead of the deployment origin when
  /// `devServer` is on (a build setting).
  std::string devUrl;
  bool devServer = false;
  /// The private scheme the packaged interface is served under: "kestrow://app/".
  std::string privateScheme = "kestrow";
  std::string privateHost = "app";
  WindowConfig mainWindow;
};

/// The configuration of this build (from the CMake cache variables).
HostConfig buildConfig();

/// "kestrow://app"
std::string privateOrigin(const HostConfig& config);
/// "kestrow://app/"
std::string privateRootUrl(const HostConfig& config);
/// The content-security policy of the packaged interface's pages under the private scheme: the
/// interface's policy with the deployment origin as the service it talks to.
std::string contentSecurityPolicy(const HostConfig& config);
/// The address the main window opens: the development address in development builds,
/// otherwise the deployment origin.
std::string mainWindowUrl(const HostConfig& config);

}  // namespace kestrow
