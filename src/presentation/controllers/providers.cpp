// The provider wiring: the one file that includes the data layer's implementations.

#include "presentation/controllers/providers.h"

#include "core/network/xtream_http_client.h"
#include "data/datasources/auth_local_data_source_impl.h"
#include "data/datasources/xtream_remote_data_source_impl.h"
#include "data/repositories/xtream_repository_impl.h"
#include "domain/usecases/authenticate_user.h"
#include "domain/usecases/clear_cache.h"
#include "domain/usecases/get_movie_categories.h"
#include "domain/usecases/get_movie_detail.h"
#include "domain/usecases/get_movies.h"
#include "domain/usecases/get_saved_accounts.h"
#include "domain/usecases/get_series.h"
#include "domain/usecases/get_series_categories.h"
#include "domain/usecases/get_series_detail.h"
#include "domain/usecases/logout.h"
#include "domain/usecases/remove_account.h"
#include "domain/usecases/restore_session.h"
#include "domain/usecases/switch_account.h"
#include "platform/store/encrypted_file_secure_storage.h"
#include "presentation/services/app_preferences_storage.h"
#include "presentation/services/favorites_storage.h"
#include "presentation/services/recent_watch_storage.h"

namespace {
// Options shared by the providers below, whose values stay alive once made. The name is read as
// Latin-1, so keep it to plain ASCII.
ProviderOptions keepAlive(const char *name)
{
    return ProviderOptions(ProviderLifetime::KeepAlive, QString::fromLatin1(name));
}

// Makes the provider of a use case whose constructor takes the repository and nothing else. A use
// case that needs a further argument has to get a provider written out by hand, as the storages
// further down do.
template <typename UseCase>
Provider<std::shared_ptr<UseCase>> useCaseProvider(const char *name)
{
    // The lambda names xtreamRepositoryProvider, which is defined further down. That works because
    // the lambda runs when the provider is read, not when it is constructed, so no provider here
    // may be read during static initialisation. Watching the repository means that a rebuilt
    // repository also gives a new use case.
    return Provider<std::shared_ptr<UseCase>>(
        [](Ref ref) { return std::make_shared<UseCase>(ref.watch(xtreamRepositoryProvider)); }, keepAlive(name));
}
} // namespace

// The spelled-out return type turns the encrypted file storage into the interface pointer, so
// readers depend on SecureStorage alone. The credentials source and the three storages at the end
// all watch this one instance.
const Provider<std::shared_ptr<SecureStorage>> secureStorageProvider(
    [](Ref) -> std::shared_ptr<SecureStorage> { return EncryptedFileSecureStorage::createDefault(); },
    keepAlive("secureStorageProvider"));

// Watches nothing, so no other provider can cause its rebuild.
const Provider<std::shared_ptr<XtreamHttpClient>>
    xtreamHttpClientProvider([](Ref) { return std::make_shared<XtreamHttpClient>(); },
                             keepAlive("xtreamHttpClientProvider"));

const Provider<std::shared_ptr<XtreamRemoteDataSource>> xtreamRemoteDataSourceProvider(
    [](Ref ref) -> std::shared_ptr<XtreamRemoteDataSource> {
        // Takes the shared client by watching it: a rebuilt client replaces this source, and
        // through it the repository and the use cases.
        return std::make_shared<XtreamRemoteDataSourceImpl>(ref.watch(xtreamHttpClientProvider));
    },
    keepAlive("xtreamRemoteDataSourceProvider"));

const Provider<std::shared_ptr<AuthLocalDataSource>> authLocalDataSourceProvider(
    [](Ref ref) -> std::shared_ptr<AuthLocalDataSource> {
        // Watching the secure storage puts the local source in the same chain, so a rebuilt
        // storage reaches the repository from this side too.
        return std::make_shared<AuthLocalDataSourceImpl>(ref.watch(secureStorageProvider));
    },
    keepAlive("authLocalDataSourceProvider"));

// The joint of the wiring: the remote and the local source meet here, and each use case provider
// below hangs on the result. Invalidating either source therefore renews the whole set.
const Provider<std::shared_ptr<XtreamRepository>> xtreamRepositoryProvider(
    [](Ref ref) -> std::shared_ptr<XtreamRepository> {
        return std::make_shared<XtreamRepositoryImpl>(ref.watch(xtreamRemoteDataSourceProvider),
                                                      ref.watch(authLocalDataSourceProvider));
    },
    keepAlive("xtreamRepositoryProvider"));

// In this and the following definitions the string repeats the variable's name by hand; keep the
// two equal when adding or renaming one.
const Provider<std::shared_ptr<AuthenticateUserUseCase>> authenticateUserUseCaseProvider =
    useCaseProvider<AuthenticateUserUseCase>("authenticateUserUseCaseProvider");
const Provider<std::shared_ptr<SwitchAccountUseCase>> switchAccountUseCaseProvider =
    useCaseProvider<SwitchAccountUseCase>("switchAccountUseCaseProvider");
const Provider<std::shared_ptr<RestoreSessionUseCase>> restoreSessionUseCaseProvider =
    useCaseProvider<RestoreSessionUseCase>("restoreSessionUseCaseProvider");
const Provider<std::shared_ptr<LogoutUseCase>> logoutUseCaseProvider =
    useCaseProvider<LogoutUseCase>("logoutUseCaseProvider");
const Provider<std::shared_ptr<GetSavedAccountsUseCase>> getSavedAccountsUseCaseProvider =
    useCaseProvider<GetSavedAccountsUseCase>("getSavedAccountsUseCaseProvider");
const Provider<std::shared_ptr<RemoveAccountUseCase>> removeAccountUseCaseProvider =
    useCaseProvider<RemoveAccountUseCase>("removeAccountUseCaseProvider");
const Provider<std::shared_ptr<GetMovieCategoriesUseCase>> getMovieCategoriesUseCaseProvider =
    useCaseProvider<GetMovieCategoriesUseCase>("getMovieCategoriesUseCaseProvider");
const Provider<std::shared_ptr<GetMoviesUseCase>> getMoviesUseCaseProvider =
    useCaseProvider<GetMoviesUseCase>("getMoviesUseCaseProvider");
const Provider<std::shared_ptr<GetMovieDetailUseCase>> getMovieDetailUseCaseProvider =
    useCaseProvider<GetMovieDetailUseCase>("getMovieDetailUseCaseProvider");
const Provider<std::shared_ptr<GetSeriesCategoriesUseCase>> getSeriesCategoriesUseCaseProvider =
    useCaseProvider<GetSeriesCategoriesUseCase>("getSeriesCategoriesUseCaseProvider");
const Provider<std::shared_ptr<GetSeriesUseCase>> getSeriesUseCaseProvider =
    useCaseProvider<GetSeriesUseCase>("getSeriesUseCaseProvider");
const Provider<std::shared_ptr<GetSeriesDetailUseCase>> getSeriesDetailUseCaseProvider =
    useCaseProvider<GetSeriesDetailUseCase>("getSeriesDetailUseCaseProvider");
const Provider<std::shared_ptr<ClearCacheUseCase>> clearCacheUseCaseProvider =
    useCaseProvider<ClearCacheUseCase>("clearCacheUseCaseProvider");

// One entry per movie id, so details already fetched for one movie are unaffected by a request for
// another.
const FutureProviderFamily<MovieItem, qint64> movieDetailProvider(
    [](Ref ref, qint64 movieId) -> QCoro::Task<MovieItem> {
        // The pointer is a local of the coroutine, which keeps the use case alive while the call
        // below is suspended.
        const auto useCase = ref.watch(getMovieDetailUseCaseProvider);
        QCoro::Task<MovieItem> detail = useCase->call(movieId);
        // A failure of the use case is thrown again here and becomes the entry's failure.
        co_return co_await std::move(detail);
    },
    keepAlive("movieDetailProvider"));

// This and the next two storages share the one secure storage, so their entries live side by side
// in the same store.
const Provider<std::shared_ptr<FavoritesStorage>> favoritesStorageProvider(
    [](Ref ref) { return std::make_shared<FavoritesStorage>(ref.watch(secureStorageProvider)); },
    keepAlive("favoritesStorageProvider"));

const Provider<std::shared_ptr<RecentWatchStorage>> recentWatchStorageProvider(
    [](Ref ref) { return std::make_shared<RecentWatchStorage>(ref.watch(secureStorageProvider)); },
    keepAlive("recentWatchStorageProvider"));

const Provider<std::shared_ptr<AppPreferencesStorage>> appPreferencesStorageProvider(
    [](Ref ref) { return std::make_shared<AppPreferencesStorage>(ref.watch(secureStorageProvider)); },
    keepAlive("appPreferencesStorageProvider"));
