#pragma once

#include "platform/http/http_client.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class Clock;
class HttpEngine;

// Prepares redacted records of the provisioning traffic. It passes every event on unchanged and
// writes nothing itself; a sink, when set, receives each title and record.
class ApiDiagnosticInterceptor final : public HttpInterceptor {
public:
    using Sink = std::function<void(const QString &title, const QVariantMap &record)>;

    void setSink(Sink sink) { m_sink = std::move(sink); }

    void onRequest(HttpRequest &request) override;
    void onResponse(const HttpRequest &request, const HttpResponse &response) override;
    void onError(const HttpRequest &request, const HttpException &error) override;

    // "<METHOD> <url>", the URL masked.
    [[nodiscard]] static QString title(const HttpRequest &request);
    // Sensitive keys: trimmed and lower-cased, one of "authorization", "cookie", "set-cookie",
    // "x-api-key", "api-key", "token", "password", or containing "token", "secret" or "password".
    [[nodiscard]] static bool isSensitiveKey(const QString &key);
    // Values under sensitive keys become "<redacted>", maps and lists are redacted member by
    // member, texts longer than 4000 characters are cut and marked "...[truncated]".
    [[nodiscard]] static QVariant redact(const QVariant &value, const QString &key = QString());

private:
    void emitRecord(const QString &title, const QVariantMap &record) const;
    Sink m_sink;
};

// The JSON client of the provisioning server: base URL, JSON headers, the Xtream client's time-outs
// and the diagnostic interceptor. Callers send through httpClient() and see its transport failures
// unchanged. UI thread only.
class ApiClient {
public:
    explicit ApiClient(const QString &baseUrl, Clock *clock = nullptr);
    ~ApiClient();

    [[nodiscard]] const std::shared_ptr<HttpEngine> &httpClient() const { return m_httpClient; }
    [[nodiscard]] const std::shared_ptr<ApiDiagnosticInterceptor> &diagnostics() const { return m_diagnostics; }
    [[nodiscard]] QString baseUrl() const;
    // Trimmed, trailing "/" removed.
    void setBaseUrl(const QString &baseUrl);

private:
    std::shared_ptr<ApiDiagnosticInterceptor> m_diagnostics;
    std::shared_ptr<HttpEngine> m_httpClient;
};
