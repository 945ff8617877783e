#pragma once

#include "domain/entities/auth_credentials.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class ApiClient;
class AppPrefs;
class DeviceIdentityService;
class UnansweredHosts;

enum class DeviceXtreamConfigStatus { managed, manual, retryableError };

// "managed", "manual", "retryableError".
[[nodiscard]] QString deviceXtreamConfigStatusName(DeviceXtreamConfigStatus status);

struct DeviceXtreamConfigResult {
    DeviceXtreamConfigStatus status = DeviceXtreamConfigStatus::manual;
    // The server's message or a fixed text; only logged.
    QString message;
    // Present exactly with `managed`: normalised and valid.
    std::optional<AuthCredentials> credentials;
    // The status of the reply that decided; none when no reply decided.
    std::optional<int> statusCode;
};

struct DeviceXtreamConfigOptions {
    // The provisioning server's default address, tried after the configured API base URL.
    QString defaultBaseUrl;
    // Limit of each request (GET, and the POST after a 405); a time-out counts as retryable.
    // Kept short: the start-up waits on this walk before the login or home screen shows.
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(10)};
    // Servers that already let a request run out of time in this run: their paths are skipped,
    // and a server that times out here joins them.
    std::shared_ptr<UnansweredHosts> unansweredHosts;
};

// Asks the provisioning server whether it assigns this device Xtream credentials, walking the
// candidate endpoints one after the other. HTTP and transport failures become results; failures
// of the stores (device identity, token) reach the caller. Keeps no state between calls.
// Requests carry the device token: redirects stay on their origin, TLS is always verified.
// UI thread only.
class DeviceXtreamConfigService {
public:
    // Without options, the configured default address and a 10 s limit per request.
    DeviceXtreamConfigService(std::shared_ptr<DeviceIdentityService> identity, std::shared_ptr<ApiClient> apiClient,
                              std::shared_ptr<AppPrefs> prefs,
                              std::optional<DeviceXtreamConfigOptions> options = std::nullopt);
    virtual ~DeviceXtreamConfigService();

    [[nodiscard]] virtual QCoro::Task<DeviceXtreamConfigResult> fetchForCurrentDevice();

    // The endpoints tried for these base URLs, in order (8 per distinct server).
    [[nodiscard]] static QStringList candidateEndpoints(const QStringList &baseUrls);

    [[nodiscard]] const std::shared_ptr<ApiClient> &apiClient() const { return m_apiClient; }

protected:
    // Test doubles that answer without a server.
    DeviceXtreamConfigService() = default;

private:
    std::shared_ptr<DeviceIdentityService> m_identity;
    std::shared_ptr<ApiClient> m_apiClient;
    std::shared_ptr<AppPrefs> m_prefs;
    DeviceXtreamConfigOptions m_options;
};
