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

namespace {

// Both stores are shared with the caller, so they outlive the task whatever happens to AppPrefs.
QCoro::Task<std::optional<QString>> moveToSecureStorage(std::shared_ptr<PreferencesStore> preferences,
                                                        std::shared_ptr<SecureStorage> secureStorage, QString key)
{
    auto readOld = preferences->getString(key);
    const std::optional<QString> old = co_await std::move(readOld);
    if (old) {
        const std::optional<QString> value = AppPrefs::normalize(old);
        // Written to the secure store before it leaves the preferences, so a failure loses nothing.
        if (value) {
            auto secure = secureStorage->write(key, *value);
            co_await std::move(secure);
        } else {
            auto withdraw = secureStorage->remove(key);
            co_await std::move(withdraw);
        }
        auto removal = preferences->remove(key);
        co_await std::move(removal);
        co_return value;
    }
    auto readSecured = secureStorage->read(key);
    const std::optional<QString> secured = co_await std::move(readSecured);
    co_return AppPrefs::normalize(secured);
}

// Removes a copy left under the old preferences key, if any.
QCoro::Task<> removeOldCopy(std::shared_ptr<PreferencesStore> preferences, QString key)
{
    auto readOld = preferences->getString(key);
    const std::optional<QString> old = co_await std::move(readOld);
    if (!old)
        co_return;
    auto removal = preferences->remove(key);
    co_await std::move(removal);
}

} // namespace

QCoro::Task<std::optional<QString>> AppPrefs::readSecret(QString key)
{
    return moveToSecureStorage(m_preferences, m_secureStorage, std::move(key));
}

QCoro::Task<std::optional<QString>> AppPrefs::getServerM3uUrl()
{
    return readSecret(QString::fromLatin1(serverM3uUrlKey));
}

QCoro::Task<std::optional<QString>> AppPrefs::getManualM3uUrl()
{
    return readSecret(QString::fromLatin1(manualM3uUrlKey));
}

QCoro::Task<> AppPrefs::saveServerM3uUrl(std::optional<QString> url)
{
    const auto preferences = m_preferences;
    const auto secureStorage = m_secureStorage;
    const std::optional<QString> normalized = normalize(url);
    // Tasks are built outside the awaiting expressions (GCC 12 destroys temporaries of a
    // co_await operand twice when the task throws).
    const QString key = QString::fromLatin1(serverM3uUrlKey);
    auto write = normalized ? secureStorage->write(key, *normalized) : secureStorage->remove(key);
    co_await std::move(write);
    auto cleanup = removeOldCopy(preferences, key);
    co_await std::move(cleanup);
}

QCoro::Task<> AppPrefs::clearServerM3uUrl()
{
    const auto preferences = m_preferences;
    const auto secureStorage = m_secureStorage;
    const QString key = QString::fromLatin1(serverM3uUrlKey);
    auto removal = secureStorage->remove(key);
    co_await std::move(removal);
    auto cleanup = removeOldCopy(preferences, key);
    co_await std::move(cleanup);
}

QCoro::Task<std::optional<QString>> AppPrefs::getPlaybackToken()
{
    // A blank token issued into the preferences withdraws the stored one.
    return readSecret(QString::fromLatin1(playbackTokenKey));
}
