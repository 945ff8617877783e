#pragma once

// The shared services of the data layer, one per root scope. Each value is made on its first read
// and kept; a provider is rebuilt only when one it watches is.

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
#include "platform/state/provider_container.h"
#include "platform/store/encrypted_file_secure_storage.h"
#include "presentation/services/app_preferences_storage.h"
#include "presentation/services/favorites_storage.h"
#include "presentation/services/recent_watch_storage.h"

#include <memory>

inline const Provider<std::shared_ptr<SecureStorage>> secureStorageProvider(
    [](Ref) -> std::shared_ptr<SecureStorage> { return EncryptedFileSecureStorage::createDefault(); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("secureStorageProvider")));

inline const Provider<std::shared_ptr<XtreamHttpClient>> xtreamHttpClientProvider(
    [](Ref) { return std::make_shared<XtreamHttpClient>(); }, ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("xtreamHttpClientProvider")));

inline const Provider<std::shared_ptr<XtreamRemoteDataSource>> xtreamRemoteDataSourceProvider(
    [](Ref ref) -> std::shared_ptr<XtreamRemoteDataSource> {
        return std::make_shared<XtreamRemoteDataSourceImpl>(ref.watch(xtreamHttpClientProvider));
    },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("xtreamRemoteDataSourceProvider")));

inline const Provider<std::shared_ptr<AuthLocalDataSource>> authLocalDataSourceProvider(
    [](Ref ref) -> std::shared_ptr<AuthLocalDataSource> {
        return std::make_shared<AuthLocalDataSourceImpl>(ref.watch(secureStorageProvider));
    },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("authLocalDataSourceProvider")));

inline const Provider<std::shared_ptr<XtreamRepository>> xtreamRepositoryProvider(
    [](Ref ref) -> std::shared_ptr<XtreamRepository> {
        return std::make_shared<XtreamRepositoryImpl>(ref.watch(xtreamRemoteDataSourceProvider),
            ref.watch(authLocalDataSourceProvider));
    },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("xtreamRepositoryProvider")));

namespace provider_detail {
template<typename UseCase>
Provider<std::shared_ptr<UseCase>> useCaseProvider(const char* name)
{
    return Provider<std::shared_ptr<UseCase>>(
        [](Ref ref) { return std::make_shared<UseCase>(ref.watch(xtreamRepositoryProvider)); },
        ProviderOptions(ProviderLifetime::KeepAlive, QString::fromLatin1(name)));
}
} // namespace provider_detail

inline const auto authenticateUserUseCaseProvider =
    provider_detail::useCaseProvider<AuthenticateUserUseCase>("authenticateUserUseCaseProvider");
inline const auto switchAccountUseCaseProvider =
    provider_detail::useCaseProvider<SwitchAccountUseCase>("switchAccountUseCaseProvider");
inline const auto restoreSessionUseCaseProvider =
    provider_detail::useCaseProvider<RestoreSessionUseCase>("restoreSessionUseCaseProvider");
inline const auto logoutUseCaseProvider = provider_detail::useCaseProvider<LogoutUseCase>("logoutUseCaseProvider");
inline const auto getSavedAccountsUseCaseProvider =
    provider_detail::useCaseProvider<GetSavedAccountsUseCase>("getSavedAccountsUseCaseProvider");
inline const auto removeAccountUseCaseProvider =
    provider_detail::useCaseProvider<RemoveAccountUseCase>("removeAccountUseCaseProvider");
inline const auto getMovieCategoriesUseCaseProvider =
    provider_detail::useCaseProvider<GetMovieCategoriesUseCase>("getMovieCategoriesUseCaseProvider");
inline const auto getMoviesUseCaseProvider =
    provider_detail::useCaseProvider<GetMoviesUseCase>("getMoviesUseCaseProvider");
inline const auto getMovieDetailUseCaseProvider =
    provider_detail::useCaseProvider<GetMovieDetailUseCase>("getMovieDetailUseCaseProvider");
inline const auto getSeriesCategoriesUseCaseProvider =
    provider_detail::useCaseProvider<GetSeriesCategoriesUseCase>("getSeriesCategoriesUseCaseProvider");
inline const auto getSeriesUseCaseProvider =
    provider_detail::useCaseProvider<GetSeriesUseCase>("getSeriesUseCaseProvider");
inline const auto getSeriesDetailUseCaseProvider =
    provider_detail::useCaseProvider<GetSeriesDetailUseCase>("getSeriesDetailUseCaseProvider");
inline const auto clearCacheUseCaseProvider =
    provider_detail::useCaseProvider<ClearCacheUseCase>("clearCacheUseCaseProvider");

// Runs the use case once per movie id and keeps the result (or failure) until invalidated.
inline const FutureProviderFamily<MovieItem, qint64> movieDetailProvider(
    [](Ref ref, qint64 movieId) -> QCoro::Task<MovieItem> {
        const auto useCase = ref.watch(getMovieDetailUseCaseProvider);
        co_return co_await useCase->call(movieId);
    },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("movieDetailProvider")));

inline const Provider<std::shared_ptr<FavoritesStorage>> favoritesStorageProvider(
    [](Ref ref) { return std::make_shared<FavoritesStorage>(ref.watch(secureStorageProvider)); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("favoritesStorageProvider")));

inline const Provider<std::shared_ptr<RecentWatchStorage>> recentWatchStorageProvider(
    [](Ref ref) { return std::make_shared<RecentWatchStorage>(ref.watch(secureStorageProvider)); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("recentWatchStorageProvider")));

inline const Provider<std::shared_ptr<AppPreferencesStorage>> appPreferencesStorageProvider(
    [](Ref ref) { return std::make_shared<AppPreferencesStorage>(ref.watch(secureStorageProvider)); },
    ProviderOptions(ProviderLifetime::KeepAlive, QStringLiteral("appPreferencesStorageProvider")));
