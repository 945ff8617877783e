#pragma once

#include "platform/async/lifetime_guard.h"
#include "platform/http/http_types.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class HttpClient;
class SecureRandom;
class UnansweredHosts;

// The provisioning server's answer about this device's playlist, or a failure made on this side
// (then `ok` is false and there is no status).
struct DevicePlaylistResponse {
    bool ok = false;
    QString message;
    // Trimmed and non-empty when present.
    std::optional<QString> m3uUrl;
    std::optional<QString> epgUrl;
    std::optional<QString> requestId;
    // None when no reply was received.
    std::optional<int> statusCode;

    [[nodiscard]] bool hasM3uUrl() const;
};

struct DevicePlaylistOptions {
    // The provisioning server's default address (the playlist request never uses API_BASE_URL).
    QString baseUrl;
    // Limit of each attempt, sending and reading the whole reply.
    std::chrono::milliseconds attemptTimeout{std::chrono::seconds(15)};
    // Delay before attempt n + 2 is firstRetryDelay * 2^n plus 0 .. jitterBound - 1 ms.
    std::chrono::milliseconds firstRetryDelay{600};
    quint32 jitterBound = 250;
    int maxAttempts = 3;
    // Told when the call ends on a time-out, so later provisioning requests skip that server.
    std::shared_ptr<UnansweredHosts> unansweredHosts;
};

// Asks the provisioning server which playlist is assigned to this device, retrying transient
// failures, and never throws. The bearer request follows redirects only within its origin.
// UI thread only; one call at a time.
class ApiService {
public:
    // Without a client, a plain HTTP engine of its own; without a generator, libsodium's;
    // without options, the configured default address and the standard limits.
    explicit ApiService(std::shared_ptr<HttpClient> client = {}, std::shared_ptr<SecureRandom> random = {},
                        std::optional<DevicePlaylistOptions> options = std::nullopt, Clock *clock = nullptr);
    ~ApiService();

    [[nodiscard]] QCoro::Task<DevicePlaylistResponse> fetchDevicePlaylist(QString token);
    // Closes the HTTP client; a call still running ends with a failure record.
    void dispose();

    [[nodiscard]] static QString requestPath() { return QStringLiteral("/api/v1/device/playlist"); }

private:
    std::shared_ptr<HttpClient> m_client;
    std::shared_ptr<SecureRandom> m_random;
    DevicePlaylistOptions m_options;
    Clock *m_clock = nullptr;
    HttpCancelToken m_cancel;
    LifetimeGuard m_guard;
};
