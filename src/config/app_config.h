#pragma once

#include <QHash>
#include <QString>

class ApiClient;

// The configured provisioning base URL `API_BASE_URL`: a value fixed at build time
// (ORVANE_API_BASE_URL, empty in the standard build) wins over the ".env" asset loaded at start.
// UI thread only.
class AppConfig {
public:
    AppConfig() = delete;

    // The base URL, or "" when none is configured or the configured one is not an http(s) URL
    // with a host. Trailing slashes removed.
    [[nodiscard]] static QString apiBaseUrlOrEmpty();

    // Reads the ".env" asset once; a missing or empty file leaves no values and never fails.
    static void loadEnvironment(const QString &path = defaultEnvironmentPath());
    // The values loadEnvironment would have read (tests, or a loader of its own).
    static void setEnvironment(QHash<QString, QString> values);
    [[nodiscard]] static QString defaultEnvironmentPath() { return QStringLiteral(":/Orvane/assets/.env"); }
    [[nodiscard]] static QString buildTimeApiBaseUrl();

private:
    friend class ApiClient;
    // Trimmed, trailing "/" removed one by one.
    [[nodiscard]] static QString normalizeBaseUrl(const QString &value);
    [[nodiscard]] static bool isValidHttpUrl(const QString &value);
};
