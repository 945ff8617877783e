/*
 * Builds a provider container over real storage and a local HTTP server, so that tests can run
 * sign-in and library loading without a network. Requests go to answerPlayerApi, which reads a
 * ServerScript shared with the test, so a flag changed in the middle of a test counts from the
 * next request. Stack owns the stores and the server, and reopen() replaces only the container
 * above them, which is how a restart is played. The account constants are used both for the
 * answers and for the credentials given out. answerPlayerApi can also be used alone with another
 * server.
 */
#pragma once

// The real stack under the Settings page: the encrypted store on a temporary folder, the real
// repositories and controllers, and a scripted local server speaking the player API for two
// accounts. `failing` makes every request of the server fail; `failLive` only the live streams.

#include "platform/state/provider_container.h"
#include "platform/store/encrypted_file_secure_storage.h"
#include "platform/store/memory_preferences_store.h"
#include "platform/store/secure_key_backend.h"
#include "platform/system/host_lookup.h"
#include "presentation/controllers/app_ui_mode_providers.h"
#include "presentation/services/app_ui_mode_storage.h"
#include "presentation/controllers/auth_fakes.h"
#include "presentation/controllers/auth_providers.h"
#include "presentation/controllers/live_tv_providers.h"
#include "presentation/controllers/preferences_store_provider.h"
#include "presentation/controllers/providers.h"
#include "support/scripted_http_server.h"
#include "support/temp_folder.h"

#include <QUrlQuery>

#include <memory>

namespace SettingsTest {

inline const QString kUser = QStringLiteral("demo");
inline const QString kPassword = QStringLiteral("s3cret");
inline const QString kSecondUser = QStringLiteral("second");
// The plus sign checks the encoding on the way: in a query it has to travel as %2B and come back
// as "+".
inline const QString kSecondPassword = QStringLiteral("pw+2");

struct ServerScript {
    bool failing = false;
    bool failLive = false;
};

// The order of the tests matters: general failure, then path, then account, and only then the
// action. An empty result means this function has no answer for the path.
inline std::optional<TestSupport::ScriptedResponse> answerPlayerApi(const ServerScript &script,
                                                                    const TestSupport::RecordedRequest &request)
{
    using TestSupport::ScriptedResponse;
    // Stands before the path test so that requests outside the player API fail too.
    if (script.failing)
        return ScriptedResponse::resetMidBody(QByteArray(64, 'x'), 0);
    if (request.path != QLatin1String("/player_api.php"))
        return std::nullopt;
    const QString user = request.query.queryItemValue(QStringLiteral("username"));
    // Fully decoded, because the default form of QUrlQuery may leave %2B as it is, and "pw%2B2"
    // would not match "pw+2".
    const QString password = request.query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
    const bool known = (user == kUser && password == kPassword) || (user == kSecondUser && password == kSecondPassword);
    // A wrong account is refused inside a normal JSON answer with auth 0, not by a broken
    // connection, so the client has to read the body to notice it.
    if (!known)
        return ScriptedResponse::json("{\"user_info\":{\"auth\":0}}");
    const QString action = request.query.queryItemValue(QStringLiteral("action"));
    // A request without an action is the sign-in itself and returns the account's data.
    if (action.isEmpty())
        return ScriptedResponse::json("{\"user_info\":{\"auth\":1,\"status\":\"Active\",\"exp_date\":\"1900000000\","
                                      "\"active_cons\":\"1\",\"max_connections\":\"2\",\"is_trial\":\"0\"},"
                                      "\"server_info\":{}}");
    // Must come before the regular live streams answer below, which would otherwise be given
    // first. The live categories still load, so only half of the live data is missing.
    if (action == QLatin1String("get_live_streams") && script.failLive)
        return ScriptedResponse::statusOnly(500);
    if (action == QLatin1String("get_live_categories"))
        return ScriptedResponse::json("[{\"category_id\":\"3\",\"category_name\":\"News\"}]");
    // The category_id repeats the id given out by the matching categories answer. Change both
    // together, or the item belongs to no category.
    if (action == QLatin1String("get_live_streams"))
        return ScriptedResponse::json("[{\"stream_id\":31,\"name\":\"News One\",\"category_id\":\"3\"}]");
    if (action == QLatin1String("get_vod_categories"))
        return ScriptedResponse::json("[{\"category_id\":\"1\",\"category_name\":\"Action\"}]");
    if (action == QLatin1String("get_vod_streams"))
        return ScriptedResponse::json(
            "[{\"stream_id\":11,\"name\":\"First\",\"container_extension\":\"mkv\",\"category_id\":\"1\"}]");
    if (action == QLatin1String("get_series_categories"))
        return ScriptedResponse::json("[{\"category_id\":\"7\",\"category_name\":\"Kids\"}]");
    if (action == QLatin1String("get_series"))
        return ScriptedResponse::json("[{\"series_id\":5,\"name\":\"Show\",\"category_id\":\"7\"}]");
    // Unknown actions get an empty list, so a new request of the client sees "nothing there" and
    // not an error.
    return ScriptedResponse::json("[]");
}

class Stack {
public:
    Stack()
        : m_script(std::make_shared<ServerScript>())
    {
        // The handler holds the shared script and not `this`, so the script lives as long as the
        // handler does.
        const std::shared_ptr<ServerScript> script = m_script;
        m_server.setHandler(
            [script](const TestSupport::RecordedRequest &request) { return answerPlayerApi(*script, request); });
        // Made once and kept over reopen(), with its key file in the same temporary folder, so
        // that what was saved can still be read after a "restart".
        m_secure = std::make_shared<EncryptedFileSecureStorage>(
            m_folder.path(), nullptr, std::make_shared<FileSecureKeyBackend>(m_folder.filePath("key")));
        m_config = std::make_shared<AuthFakes::FakeConfigService>();
        // The answer has to be filled before its status can be set through the arrow in the next
        // line.
        m_config->answer = DeviceXtreamConfigResult{};
        m_config->answer->status = DeviceXtreamConfigStatus::manual;
        m_lookup = std::make_shared<FakeHostLookup>();
        // Comes last, since it hands the stores made above to the container.
        reopen();
    }

    // A new root scope over the same stores, as after a restart.
    void reopen()
    {
        // The old scope is destroyed before the new one is made, so two containers never work on
        // the same stores at once.
        m_container.reset();
        m_container = std::make_unique<ProviderContainer>();
        m_container->overrideWithValue(secureStorageProvider, std::shared_ptr<SecureStorage>(m_secure));
        m_container->overrideWithValue(preferencesStoreProvider, std::shared_ptr<PreferencesStore>(m_preferences));
        m_container->overrideWithValue(deviceXtreamConfigServiceProvider,
                                       std::shared_ptr<DeviceXtreamConfigService>(m_config));
        m_container->overrideWithValue(liveReachabilityLookupProvider, std::shared_ptr<HostLookup>(m_lookup));
        // Names under .invalid are reserved and never resolve, so a probe cannot reach a real
        // host.
        m_container->overrideWithValue(liveReachabilityProbeHostProvider, QStringLiteral("probe.invalid"));
        // A local copy for the lambda below, which then shares the store instead of depending on
        // this object.
        const std::shared_ptr<MemoryPreferencesStore> preferences = m_preferences;
        m_container->overrideWithValue(
            appUiModeStorageProvider,
            std::make_shared<const AppUiModeStorage>(
                [preferences]() -> std::shared_ptr<PreferencesStore> { return preferences; }));
    }

    // The pointer is good only until the next reopen(); fetch it again after that.
    [[nodiscard]] ProviderContainer *container() const { return m_container.get(); }
    [[nodiscard]] QString baseUrl() const { return m_server.baseUrl(); }
    [[nodiscard]] AuthCredentials first() const { return {baseUrl(), kUser, kPassword}; }
    [[nodiscard]] AuthCredentials second() const { return {baseUrl(), kSecondUser, kSecondPassword}; }
    // Returns the live script, not a copy: set a flag here and the server follows it.
    ServerScript &script() { return *m_script; }
    [[nodiscard]] const std::shared_ptr<EncryptedFileSecureStorage> &secure() const { return m_secure; }

private:
    // First member, thus destroyed last: the storage that works in this folder is gone before the
    // folder is.
    TestSupport::TempFolder m_folder;
    TestSupport::ScriptedHttpServer m_server;
    std::shared_ptr<ServerScript> m_script;
    std::shared_ptr<EncryptedFileSecureStorage> m_secure;
    // Filled here and not in the constructor's body, so it is ready when the body calls reopen().
    std::shared_ptr<MemoryPreferencesStore> m_preferences = std::make_shared<MemoryPreferencesStore>();
    std::shared_ptr<AuthFakes::FakeConfigService> m_config;
    std::shared_ptr<FakeHostLookup> m_lookup;
    // Last member, so the providers are torn down while the stores and the server still exist.
    std::unique_ptr<ProviderContainer> m_container;
};

} // namespace SettingsTest
