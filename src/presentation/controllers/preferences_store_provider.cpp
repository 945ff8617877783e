/*
 * Backs the shared preferences store with the settings-based implementation, handed out through
 * its interface and kept alive once made.
 */
#include "presentation/controllers/preferences_store_provider.h"

#include "platform/store/settings_preferences_store.h"

const Provider<std::shared_ptr<PreferencesStore>> preferencesStoreProvider(
    [](Ref) -> std::shared_ptr<PreferencesStore> { return std::make_shared<SettingsPreferencesStore>(); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("preferencesStoreProvider")));
