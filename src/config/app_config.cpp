/*
 * Picks the provisioning base URL from the build-time macro or, failing that, from values held in
 * one process-wide slot. Loading or setting the environment replaces that slot as a whole, and the
 * URL is worked out again on each request, so a later load changes the next answer.
 */
#include "config/app_config.h"

#include "core/utils/text_utils.h"
#include "core/utils/url_utils.h"
#include "platform/env/env_file.h"

#include <QUrl>
#include <optional>

#ifndef ORVANE_API_BASE_URL
#define ORVANE_API_BASE_URL ""
#endif

namespace {
std::optional<QHash<QString, QString>> &environment()
{
    // Stays nullopt until the first load or set.
    static std::optional<QHash<QString, QString>> values;
    return values;
}
} // namespace

QString AppConfig::buildTimeApiBaseUrl() { return QStringLiteral(ORVANE_API_BASE_URL); }

void AppConfig::loadEnvironment(const QString &path) { environment() = EnvFile::load(path); }

void AppConfig::setEnvironment(QHash<QString, QString> values) { environment() = std::move(values); }

QString AppConfig::normalizeBaseUrl(const QString &value) { return stripTrailingSlashes(trimText(value)); }

bool AppConfig::isValidHttpUrl(const QString &value)
{
    // Strict mode refuses malformed text that QUrl would otherwise try to repair.
    const QUrl url(value, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = lowerText(url.scheme());
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString AppConfig::apiBaseUrlOrEmpty()
{
    const QString fixed = normalizeBaseUrl(buildTimeApiBaseUrl());
    // An invalid build-time value falls through to the environment.
    if (!fixed.isEmpty() && isValidHttpUrl(fixed))
        return fixed;
    if (environment()) {
        const QString value = trimText(environment()->value(QStringLiteral("API_BASE_URL")));
        if (!value.isEmpty() && isValidHttpUrl(value))
            return normalizeBaseUrl(value);
    }
    return {};
}
