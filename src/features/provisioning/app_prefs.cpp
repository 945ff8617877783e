#include "features/provisioning/app_prefs.h"

#include "core/utils/text_utils.h"
#include "platform/store/preferences_store.h"
#include "platform/store/secure_storage.h"

AppPrefs::AppPrefs(std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<SecureStorage> secureStorage)
    : m_preferences(std::move(preferences))
    , m_secureStorage(std::move(secureStorage))
{}

std::optional<QString> AppPrefs::normalize(const std::optional<QString> &value)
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
    // Tasks are built outside the awaiting expressions (GCC 12 destroys temporaries of a
    // co_await operand twice when the task throws).
    const QString key = QString::fromLatin1(serverM3uUrlKey);
    auto write = normalized ? preferences->setString(key, *normalized) : preferences->remove(key);
    co_await std::move(write);
}

QCoro::Task<> AppPrefs::clearServerM3uUrl()
{
    const auto preferences = m_preferences;
    const QString key = QString::fromLatin1(serverM3uUrlKey);
    auto removal = preferences->remove(key);
    co_await std::move(removal);
}

QCoro::Task<std::optional<QString>> AppPrefs::getPlaybackToken()
{
    // Keep both stores alive across the awaits, whatever happens to this object.
    const auto preferences = m_preferences;
    const auto secureStorage = m_secureStorage;
    const QString key = QString::fromLatin1(playbackTokenKey);
    auto readIssued = preferences->getString(key);
    const std::optional<QString> issued = co_await std::move(readIssued);
    if (issued) {
        const std::optional<QString> token = normalize(issued);
        // Written to the secure store before it leaves the preferences, so a failure loses nothing.
        // A blank token issued there withdraws the stored one.
        if (token) {
            auto secure = secureStorage->write(key, *token);
            co_await std::move(secure);
        } else {
            auto withdraw = secureStorage->remove(key);
            co_await std::move(withdraw);
        }
        auto removal = preferences->remove(key);
        co_await std::move(removal);
        co_return token;
    }
    auto readSecured = secureStorage->read(key);
    const std::optional<QString> secured = co_await std::move(readSecured);
    co_return normalize(secured);
}
