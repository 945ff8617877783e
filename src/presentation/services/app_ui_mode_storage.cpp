/*
 * Keeps one mode string in a preferences store that the source function supplies for each call.
 * The source must be callable and return a non-null store.
 */
#include "presentation/services/app_ui_mode_storage.h"

#include "core/utils/text_utils.h"
#include "platform/store/settings_preferences_store.h"

namespace {
const QString kModeKey = QStringLiteral("app_ui_mode_v1");
}

AppUiModeStorage::AppUiModeStorage()
    : m_source([] { return std::make_shared<SettingsPreferencesStore>(); })
{}

AppUiModeStorage::AppUiModeStorage(StoreSource source)
    : m_source(std::move(source))
{}

QCoro::Task<std::optional<QString>> AppUiModeStorage::getModeCode() const
{
    // The local pointer keeps the store alive until the read completes.
    const std::shared_ptr<PreferencesStore> store = m_source();
    const std::optional<QString> value = co_await store->getString(kModeKey);
    if (!value)
        co_return std::nullopt;
    const QString trimmed = trimText(*value);
    if (trimmed.isEmpty())
        co_return std::nullopt;
    co_return trimmed;
}

QCoro::Task<> AppUiModeStorage::setModeCode(QString code) const
{
    const std::shared_ptr<PreferencesStore> store = m_source();
    // Written untrimmed; getModeCode trims, so a blank code reads back as none.
    co_await store->setString(kModeKey, code);
}
