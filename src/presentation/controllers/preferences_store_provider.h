#pragma once

// The preferences store (QSettings) of the root scope, for every reader of simple preferences.

#include "platform/state/provider_container.h"
#include "platform/store/settings_preferences_store.h"

#include <memory>

inline const Provider<std::shared_ptr<PreferencesStore>> preferencesStoreProvider(
    [](Ref) -> std::shared_ptr<PreferencesStore> { return std::make_shared<SettingsPreferencesStore>(); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("preferencesStoreProvider")));
