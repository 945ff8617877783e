#pragma once

// The providers of Live TV: its services, the controller and the live start-up preferences.

#include "domain/entities/auth_session.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/app_preferences_controller.h"
#include "presentation/controllers/live_tv_controller.h"
#include "presentation/controllers/preferences_store_provider.h"

#include <QString>

#include <memory>
#include <optional>

class HostLookup;
class HttpClient;
class LiveTvRepository;
class M3uPlaylistService;
class PlaylistSourceManager;
class XtreamLiveService;

// The plain HTTP client of playlist and HLS downloads.
extern const Provider<std::shared_ptr<HttpClient>> livePlaylistHttpClientProvider;
extern const Provider<std::shared_ptr<M3uPlaylistService>> m3uPlaylistServiceProvider;
// Over the data layer's Xtream HTTP client.
extern const Provider<std::shared_ptr<XtreamLiveService>> xtreamLiveServiceProvider;
extern const Provider<std::shared_ptr<LiveTvRepository>> liveTvRepositoryProvider;
extern const Provider<std::shared_ptr<PlaylistSourceManager>> playlistSourceManagerProvider;

// The signed-in account Live TV loads its catalogue for (none while signing in, failed or signed
// out). Read once per catalogue load.
extern const Provider<std::optional<AuthSession>> liveTvSignedInSessionProvider;

// The host-name lookup of the reconnect loop's reachability probe, and the host it looks up.
extern const Provider<std::shared_ptr<HostLookup>> liveReachabilityLookupProvider;
extern const Provider<QString> liveReachabilityProbeHostProvider;
