#pragma once

// The shared services of the data layer, one per root scope. Each value is made on its first read
// and kept; a provider is rebuilt only when one it watches is.
//
// Declarations only: include the header of the service you read (the interface, never an
// implementation). The definitions are in providers.cpp, the one file that includes the
// implementations. Providers of a feature live beside it (a controller's provider in its
// controller's header), not here.

#include "domain/entities/movie_item.h"
#include "platform/state/provider_container.h"

#include <memory>

class SecureStorage;
class XtreamHttpClient;
class XtreamRemoteDataSource;
class AuthLocalDataSource;
class XtreamRepository;
class AuthenticateUserUseCase;
class SwitchAccountUseCase;
class RestoreSessionUseCase;
class LogoutUseCase;
class GetSavedAccountsUseCase;
class RemoveAccountUseCase;
class GetMovieCategoriesUseCase;
class GetMoviesUseCase;
class GetMovieDetailUseCase;
class GetSeriesCategoriesUseCase;
class GetSeriesUseCase;
class GetSeriesDetailUseCase;
class ClearCacheUseCase;
class FavoritesStorage;
class RecentWatchStorage;
class AppPreferencesStorage;

extern const Provider<std::shared_ptr<SecureStorage>> secureStorageProvider;
extern const Provider<std::shared_ptr<XtreamHttpClient>> xtreamHttpClientProvider;
extern const Provider<std::shared_ptr<XtreamRemoteDataSource>> xtreamRemoteDataSourceProvider;
extern const Provider<std::shared_ptr<AuthLocalDataSource>> authLocalDataSourceProvider;
extern const Provider<std::shared_ptr<XtreamRepository>> xtreamRepositoryProvider;

extern const Provider<std::shared_ptr<AuthenticateUserUseCase>> authenticateUserUseCaseProvider;
extern const Provider<std::shared_ptr<SwitchAccountUseCase>> switchAccountUseCaseProvider;
extern const Provider<std::shared_ptr<RestoreSessionUseCase>> restoreSessionUseCaseProvider;
extern const Provider<std::shared_ptr<LogoutUseCase>> logoutUseCaseProvider;
extern const Provider<std::shared_ptr<GetSavedAccountsUseCase>> getSavedAccountsUseCaseProvider;
extern const Provider<std::shared_ptr<RemoveAccountUseCase>> removeAccountUseCaseProvider;
extern const Provider<std::shared_ptr<GetMovieCategoriesUseCase>> getMovieCategoriesUseCaseProvider;
extern const Provider<std::shared_ptr<GetMoviesUseCase>> getMoviesUseCaseProvider;
extern const Provider<std::shared_ptr<GetMovieDetailUseCase>> getMovieDetailUseCaseProvider;
extern const Provider<std::shared_ptr<GetSeriesCategoriesUseCase>> getSeriesCategoriesUseCaseProvider;
extern const Provider<std::shared_ptr<GetSeriesUseCase>> getSeriesUseCaseProvider;
extern const Provider<std::shared_ptr<GetSeriesDetailUseCase>> getSeriesDetailUseCaseProvider;
extern const Provider<std::shared_ptr<ClearCacheUseCase>> clearCacheUseCaseProvider;

// Runs the use case once per movie id and keeps the result (or failure) until invalidated.
extern const FutureProviderFamily<MovieItem, qint64> movieDetailProvider;

extern const Provider<std::shared_ptr<FavoritesStorage>> favoritesStorageProvider;
extern const Provider<std::shared_ptr<RecentWatchStorage>> recentWatchStorageProvider;
extern const Provider<std::shared_ptr<AppPreferencesStorage>> appPreferencesStorageProvider;
