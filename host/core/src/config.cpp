/*
 * Fills the host configuration from build-time settings and derives the origins, start address and
 * content security policy from it.
 */
#include "kestrow/config.h"

#include "build_settings.h"
#include "kestrow/interface_policy.h"
#include "kestrow/url.h"

namespace kestrow {

HostConfig buildConfig() {
  HostConfig config;
  config.productName = KESTROW_PRODUCT_NAME;
  config.version = KESTROW_VERSION;
  config.bundleIdentifier = KESTROW_BUNDLE_IDENTIFIER;
  config.deploymentOrigin = KESTROW_DEPLOYMENT_ORIGIN;
  config.devUrl = KESTROW_DEV_URL;
  config.devServer = KESTROW_DEV_SERVER != 0;
  // Fields not assigned here, such as the private scheme and host, keep the defaults of
  // HostConfig.
  return config;
}

std::string privateOrigin(const HostConfig& config) {
  return config.privateScheme + "://" + config.privateHost;
}

std::string privateRootUrl(const HostConfig& config) { return privateOrigin(config) + "/"; }

std::string contentSecurityPolicy(const HostConfig& config) {
  // A deployment origin that does not parse becomes an empty string here instead of an error;
  // resolvePermissionSet() is where it throws.
  return interfaceContentSecurityPolicy(originOf(config.deploymentOrigin).value_or(""));
}

std::string mainWindowUrl(const HostConfig& config) {
  return config.devServer ? config.devUrl : config.deploymentOrigin;
}

}  // namespace kestrow
