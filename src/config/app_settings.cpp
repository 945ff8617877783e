/*
 * Reads a deployment setting from the environment at each call; an unset or blank variable gives
 * the built-in default, and the provisioning URL also loses its trailing slashes.
 */
#include "config/app_settings.h"

#include "core/utils/url_utils.h"

namespace {

QString settingOr(const char *variable, const char *fallback)
{
    const QString value = qEnvironmentVariable(variable).trimmed();
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

} // namespace

QString AppSettings::provisioningBaseUrl()
{
    return stripTrailingSlashes(settingOr(provisioningUrlVariable, defaultProvisioningUrl));
}

QString AppSettings::reachabilityProbeHost() { return settingOr(probeHostVariable, defaultProbeHost); }
