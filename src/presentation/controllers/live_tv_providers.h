#pragma once

// The providers of Live TV and of the live start-up preferences.

#include "config/app_settings.h"
#include "domain/entities/auth_session.h"
#include "features/provisioning/playlist_source_manager.h"
#include "platform/http/http_engine.h"
#include "platform/state/provider_container.h"
#include "platform/system/host_lookup.h"
#include "presentation/controllers/app_preferences_controller.h"
#include "presentation/controllers/live_tv_controller.h"
#include "presentation/controllers/preferences_store_provider.h"
#include "presentation/controllers/providers.h"
#include "presentation/live_tv/repositories/live_tv_repository.h"
#include "presentation/live_tv/services/m3u_playlist_service.h"
#include "presentation/live_tv/services/xtream_live_service.h"

#include <memory>
#include <optional>

// The live start-up preferences; invalidating it makes a new controller, which loads again.
inline const StateNotifierProvider<AppPreferencesController> appPreferencesProvider(
    [](Ref ref) { return std::make_unique<AppPreferencesController>(ref.watch(appPreferencesStorageProvider)); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("appPreferencesProvider")));

// The plain HTTP client of playlist and HLS downloads.
inline const Provider<std::shared_ptr<HttpClient>> livePlaylistHttpClientProvider(
    [](Ref) -> std::shared_ptr<HttpClient> { return std::make_shared<HttpEngine>(); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("livePlaylistHttpClientProvider")));

inline const Provider<std::shared_ptr<M3uPlaylistService>> m3uPlaylistServiceProvider(
    [](Ref ref) { return std::make_shared<M3uPlaylistService>(ref.watch(livePlaylistHttpClientProvider)); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("m3uPlaylistServiceProvider")));

inline const Provider<std::shared_ptr<XtreamLiveService>> xtreamLiveServiceProvider(
    [](Ref ref) { return std::make_shared<XtreamLiveService>(ref.watch(xtreamHttpClientProvider)); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("xtreamLiveServiceProvider")));

inline const Provider<std::shared_ptr<LiveTvRepository>> liveTvRepositoryProvider(
    [](Ref ref) {
        return std::make_shared<LiveTvRepository>(ref.watch(xtreamLiveServiceProvider),
                                                  ref.watch(m3uPlaylistServiceProvider));
    },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("liveTvRepositoryProvider")));

inline const Provider<std::shared_ptr<PlaylistSourceManager>> playlistSourceManagerProvider(
    [](Ref ref) { return std::make_shared<PlaylistSourceManager>(ref.watch(preferencesStoreProvider)); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("playlistSourceManagerProvider")));

// The signed-in account Live TV loads its catalogue for (none while signing in, failed or signed
// out). Read once per catalogue load.
inline const Provider<std::optional<AuthSession>> liveTvSignedInSessionProvider(
    [](Ref) -> std::optional<AuthSession> { return std::nullopt; },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("liveTvSignedInSessionProvider")));

// The host-name lookup of the reconnect loop's reachability probe, and the host it looks up.
inline const Provider<std::shared_ptr<HostLookup>> liveReachabilityLookupProvider(
    [](Ref) -> std::shared_ptr<HostLookup> { return std::make_shared<SystemHostLookup>(); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("liveReachabilityLookupProvider")));
inline const Provider<QString> liveReachabilityProbeHostProvider(
    [](Ref) { return AppSettings::reachabilityProbeHost(); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("liveReachabilityProbeHostProvider")));

// The Live TV section's controller; invalidating it disposes the controller and the next read
// makes a fresh one.
inline const StateNotifierProvider<LiveTvController> liveTvControllerProvider(
    [](Ref) { return std::make_unique<LiveTvController>(); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("liveTvControllerProvider")));
