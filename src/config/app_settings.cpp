#include "config/app_settings.h"

namespace {

QString settingOr(const char* variable, const char* fallback)
{
    const QString value = qEnvironmentVariable(variable).trimmed();
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

} // namespace

QString AppSettings::provisioningBaseUrl()
{
    QString url = settingOr(provisioningUrlVariable, defaultProvisioningUrl);
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString AppSettings::reachabilityProbeHost()
{
    return settingOr(probeHostVariable, defaultProbeHost);
}
