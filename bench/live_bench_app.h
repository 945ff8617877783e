#pragma once

#include "platform/state/provider_container.h"
#include "platform/store/memory_preferences_store.h"
#include "platform/store/memory_secure_storage.h"
#include "presentation/controllers/live_tv_providers.h"
#include "presentation/controllers/providers.h"
#include "presentation/live_tv/repositories/live_tv_repository.h"
#include "presentation/screens/live_tv/live_tv_screen_state.h"

#include <memory>

// The Live TV controller as the application wires it, over in-memory stores and the given
// repository.
inline void overrideLiveBenchProviders(ProviderContainer &container, std::shared_ptr<LiveTvRepository> repository)
{
    container.overrideWithValue(secureStorageProvider,
                                std::static_pointer_cast<SecureStorage>(std::make_shared<MemorySecureStorage>()));
    container.overrideWithValue(preferencesStoreProvider,
                                std::static_pointer_cast<PreferencesStore>(std::make_shared<MemoryPreferencesStore>()));
    container.overrideWithValue(liveTvRepositoryProvider, std::move(repository));
}

// The Live TV screen's state on a 1920x1080 TV, watching `live`.
inline void attachLiveBenchScreen(LiveTvScreenState &screen, LiveTvController *live)
{
    screen.setTvMode(true);
    screen.setViewportWidth(1920);
    screen.setViewportHeight(1080);
    screen.setController(live);
}
