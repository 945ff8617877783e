#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class PreferencesStore;
class SecureStorage;

// The provisioning preferences: the server playlist URL the boot screen receives, and the
// device access token the provisioning requests carry as their bearer. Holds no state of its
// own; store failures reach the caller through the returned task.
class AppPrefs {
public:
    AppPrefs(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<SecureStorage> secureStorage);

    static constexpr const char *serverM3uUrlKey = "m3u_url_server";
    static constexpr const char *manualM3uUrlKey = "m3u_url_manual";
    static constexpr const char *useManualPlaylistKey = "use_manual_playlist";
    static constexpr const char *playbackTokenKey = "playback_token";

    // Trimmed; none or blank gives none. The one rule for every text read here.
    [[nodiscard]] static std::optional<QString> normalize(const std::optional<QString> &value);

    // The playlist links carry the account's credentials (get.php?username=...&password=...), so
    // they live in the secure store. A link still found under its old preferences key is moved
    // there and removed from the preferences; a blank one there removes the stored link.
    [[nodiscard]] QCoro::Task<std::optional<QString>> getServerM3uUrl();
    [[nodiscard]] QCoro::Task<std::optional<QString>> getManualM3uUrl();
    // A blank URL removes the stored one instead of storing it.
    [[nodiscard]] QCoro::Task<> saveServerM3uUrl(std::optional<QString> url);
    [[nodiscard]] QCoro::Task<> clearServerM3uUrl();
    // The device access token is a bearer secret: it lives in the secure store. A token still
    // found in the preferences (where it is issued) is moved there and removed from them; a blank
    // one issued there removes the stored token.
    [[nodiscard]] QCoro::Task<std::optional<QString>> getPlaybackToken();

private:
    [[nodiscard]] QCoro::Task<std::optional<QString>> readSecret(QString key);

    std::shared_ptr<PreferencesStore> m_preferences;
    std::shared_ptr<SecureStorage> m_secureStorage;
};
