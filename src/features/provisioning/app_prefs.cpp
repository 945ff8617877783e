#include "features/provisioning/app_prefs.h"

#include "core/utils/text_utils.h"
#include "platform/store/preferences_store.h"
#include "platform/store/secure_storage.h"

AppPrefs::AppPrefs(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<SecureStorage> secureStorage)
    : m_preferences(std::move(preferences)), m_secureStorage(std::move(secureStorage))
{
}

std::optional<QString> AppPrefs::normalize(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    QString trimmed = trimText(*value);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QCoro::Task<> AppPrefs::saveServerM3uUrl(std::optional<QString> url)
{
    const auto preferences = m_preferences;
    const std::optional<QString> normalized = normalize(url);
    if (!normalized)
        co_await preferences->remove(QString::fromLatin1(serverM3uUrlKey));
    else
        co_await preferences->setString(QString::fromLatin1(serverM3uUrlKey), *normalized);
}

QCoro::Task<> AppPrefs::clearServerM3uUrl()
{
    const auto preferences = m_preferences;
    co_await preferences->remove(QString::fromLatin1(serverM3uUrlKey));
}

QCoro::Task<std::optional<QString>> AppPrefs::getPlaybackToken()
{
    // Keep both stores alive across the awaits, whatever happens to this object.
    const auto preferences = m_preferences;
    const auto secureStorage = m_secureStorage;
    const QString key = QString::fromLatin1(playbackTokenKey);
    const std::optional<QString> issued = co_await preferences->getString(key);
    if (issued) {
        const std::optional<QString> token = normalize(issued);
        // Written to the secure store before it leaves the preferences, so a failure loses nothing.
        if (token)
            co_await secureStorage->write(key, *token);
        co_await preferences->remove(key);
        if (token)
            co_return token;
    }
    co_return normalize(co_await secureStorage->read(key));
}
