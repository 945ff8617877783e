/*
 * Builds the objects Live TV runs on, each by a factory paired with a KeepAlive lifetime and a
 * name. Dependencies are pulled through ref.watch inside the factories: the playlist client goes
 * into the M3U service, and that service and the Xtream one go into the repository. The signed-in
 * session is derived from the auth controller's state, while the reachability lookup, the probe
 * host and the controller are built without reading another provider.
 */
#include "presentation/controllers/live_tv_providers.h"

#include "presentation/controllers/auth_providers.h"

#include "config/app_settings.h"
#include "core/network/xtream_http_client.h"
#include "features/provisioning/playlist_source_manager.h"
#include "platform/http/http_engine.h"
#include "platform/system/host_lookup.h"
#include "presentation/controllers/providers.h"
#include "presentation/live_tv/repositories/live_tv_repository.h"
#include "presentation/live_tv/services/m3u_playlist_service.h"
#include "presentation/live_tv/services/xtream_live_service.h"

// The declared return type hands the engine out as the HttpClient interface, so a user of this
// provider depends on the interface and not on HttpEngine.
const Provider<std::shared_ptr<HttpClient>> livePlaylistHttpClientProvider(
    [](Ref) -> std::shared_ptr<HttpClient> { return std::make_shared<HttpEngine>(); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("livePlaylistHttpClientProvider")));

const Provider<std::shared_ptr<M3uPlaylistService>> m3uPlaylistServiceProvider(
    [](Ref ref) { return std::make_shared<M3uPlaylistService>(ref.watch(livePlaylistHttpClientProvider)); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("m3uPlaylistServiceProvider")));

const Provider<std::shared_ptr<XtreamLiveService>> xtreamLiveServiceProvider(
    [](Ref ref) { return std::make_shared<XtreamLiveService>(ref.watch(xtreamHttpClientProvider)); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("xtreamLiveServiceProvider")));

// Both catalogue services are passed in, Xtream first and M3U second, so one repository object
// covers both kinds of source.
const Provider<std::shared_ptr<LiveTvRepository>> liveTvRepositoryProvider(
    [](Ref ref) {
        return std::make_shared<LiveTvRepository>(ref.watch(xtreamLiveServiceProvider),
                                                  ref.watch(m3uPlaylistServiceProvider));
    },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("liveTvRepositoryProvider")));

const Provider<std::shared_ptr<PlaylistSourceManager>> playlistSourceManagerProvider(
    [](Ref ref) {
        return std::make_shared<PlaylistSourceManager>(ref.watch(preferencesStoreProvider),
                                                       ref.watch(secureStorageProvider));
    },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("playlistSourceManagerProvider")));

const Provider<std::optional<AuthSession>> liveTvSignedInSessionProvider(
    [](Ref ref) -> std::optional<AuthSession> {
        // The local copy must outlive the pointer taken from it on the next line.
        const auto value = ref.watch(authControllerProvider);
        // Absence has two layers here: a null pointer means the auth state carries no value, and
        // an empty optional behind a valid pointer means it carries one without a session. Both
        // come out as nullopt.
        const std::optional<AuthSession> *session = value.value();
        return session ? *session : std::nullopt;
    },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("liveTvSignedInSessionProvider")));

const Provider<std::shared_ptr<HostLookup>> liveReachabilityLookupProvider(
    [](Ref) -> std::shared_ptr<HostLookup> { return std::make_shared<SystemHostLookup>(); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("liveReachabilityLookupProvider")));

const Provider<QString> liveReachabilityProbeHostProvider(
    [](Ref) { return AppSettings::reachabilityProbeHost(); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("liveReachabilityProbeHostProvider")));

// The factory gives up ownership through the unique_ptr and ignores its Ref; the controller
// receives one later, in build().
const StateNotifierProvider<LiveTvController>
    liveTvControllerProvider([](Ref) { return std::make_unique<LiveTvController>(); },
                             ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("liveTvControllerProvider")));
