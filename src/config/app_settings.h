#pragma once

#include <QString>

// Deployment settings that are not stored on the device. Each has a built-in default and can be
// overridden without recompiling through its environment variable.
namespace AppSettings {

// ORVANE_PROVISIONING_URL: the provisioning server's default address.
inline constexpr const char *provisioningUrlVariable = "ORVANE_PROVISIONING_URL";
inline constexpr const char *defaultProvisioningUrl = "https://provisioning.orvane.app";

// ORVANE_PROBE_HOST: the host name the reconnect loops look up to tell whether the network is back.
inline constexpr const char *probeHostVariable = "ORVANE_PROBE_HOST";
inline constexpr const char *defaultProbeHost = "one.one.one.one";

[[nodiscard]] QString provisioningBaseUrl();
[[nodiscard]] QString reachabilityProbeHost();

} // namespace AppSettings
