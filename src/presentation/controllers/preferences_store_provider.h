#pragma once

// The preferences store (QSettings) of the root scope, for every reader of simple preferences.

#include "platform/state/provider_container.h"
#include "platform/store/preferences_store.h"

#include <memory>

extern const Provider<std::shared_ptr<PreferencesStore>> preferencesStoreProvider;
