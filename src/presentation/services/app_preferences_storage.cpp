/*
 * Reads and writes three small live-TV values in the secure store, each under its own key. Setters
 * remove the key for a value that means "none", and the getters report a missing key as an empty
 * optional. The store pointer must not be null, as it is used unchecked.
 */
#include "presentation/services/app_preferences_storage.h"

#include "core/utils/parsing_utils.h"
#include "core/utils/text_utils.h"
#include "platform/store/secure_storage.h"

namespace {
// Changing a key leaves values already saved under the old one unread.
const QString kCategoryKey = QStringLiteral("last_live_category_id_v1");
const QString kChannelKey = QStringLiteral("last_live_channel_id_v1");
const QString kStartupModeKey = QStringLiteral("live_startup_mode_v1");
} // namespace

AppPreferencesStorage::AppPreferencesStorage(std::shared_ptr<SecureStorage> storage)
    : m_storage(std::move(storage))
{}

QCoro::Task<std::optional<QString>> AppPreferencesStorage::getLastLiveCategoryId()
{
    // The copy in the coroutine frame keeps the store alive while suspended, even if this object
    // is destroyed meanwhile.
    auto storage = m_storage;
    const std::optional<QString> value = co_await storage->read(kCategoryKey);
    if (!value)
        co_return std::nullopt;
    const QString trimmed = trimText(*value);
    if (trimmed.isEmpty())
        co_return std::nullopt;
    co_return trimmed;
}

QCoro::Task<> AppPreferencesStorage::setLastLiveCategoryId(QString id)
{
    auto storage = m_storage;
    const QString trimmed = trimText(id);
    if (trimmed.isEmpty())
        co_await storage->remove(kCategoryKey);
    else
        co_await storage->write(kCategoryKey, trimmed);
}

QCoro::Task<std::optional<qint64>> AppPreferencesStorage::getLastLiveChannelId()
{
    auto storage = m_storage;
    const std::optional<QString> value = co_await storage->read(kChannelKey);
    if (!value)
        co_return std::nullopt;
    co_return parseDecimalInteger(*value);
}

QCoro::Task<> AppPreferencesStorage::setLastLiveChannelId(qint64 id)
{
    auto storage = m_storage;
    // So 0 or -1 clears the stored channel, while 1 is the smallest id written.
    if (id < 1)
        co_await storage->remove(kChannelKey);
    else
        co_await storage->write(kChannelKey, QString::number(id));
}

QCoro::Task<std::optional<QString>> AppPreferencesStorage::getLiveStartupModeCode()
{
    auto storage = m_storage;
    co_return co_await storage->read(kStartupModeKey);
}
