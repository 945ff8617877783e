/*
 * Value types that hold what the movie, series and favourites views show at one moment. A change
 * goes through copyWith(): it copies the state, overwrites the fields engaged in a Changes value
 * and returns the copy, leaving the receiver as it was. The favourite tests scan the lists of the
 * state they are called on, so they answer for that snapshot only.
 */
#pragma once

#include "domain/entities/media_category.h"
#include "domain/entities/movie_item.h"
#include "domain/entities/series_item.h"
#include "presentation/models/favorite_models.h"
#include "presentation/models/title_rows.h"

#include <QList>
#include <algorithm>
#include <optional>

// Immutable view states of the movie and series libraries and of the favourites. Lists are
// implicitly shared: a copy never copies titles, and "changed" means a different list object.
// Search results are rows of the list searched (or the server's own reply).

struct MoviesViewState {
    // Not part of Changes, so copyWith() carries it over unchanged.
    QList<MediaCategory> categories;
    std::optional<qint64> selectedCategoryId;
    QList<MovieItem> movies;
    TitleRows<MovieItem> searchResults;
    bool isSearching = false;
    bool isSearchLoading = false;

    // Fields left out keep their value; the selection cannot be reset to none this way.
    struct Changes {
        std::optional<qint64> selectedCategoryId = std::nullopt;
        std::optional<QList<MovieItem>> movies = std::nullopt;
        // An engaged but empty value clears the results, while nullopt keeps the old ones.
        std::optional<TitleRows<MovieItem>> searchResults = std::nullopt;
        std::optional<bool> isSearching = std::nullopt;
        std::optional<bool> isSearchLoading = std::nullopt;
    };
    // Takes the changes by value, so the lists inside can be moved into the new state without
    // emptying the caller's copy.
    [[nodiscard]] MoviesViewState copyWith(Changes changes) const
    {
        MoviesViewState next = *this;
        if (changes.selectedCategoryId)
            next.selectedCategoryId = changes.selectedCategoryId;
        if (changes.movies)
            next.movies = std::move(*changes.movies);
        if (changes.searchResults)
            next.searchResults = std::move(*changes.searchResults);
        // The optional is tested, not the bool inside it: an engaged false switches the flag off,
        // an empty optional leaves it alone.
        if (changes.isSearching)
            next.isSearching = *changes.isSearching;
        if (changes.isSearchLoading)
            next.isSearchLoading = *changes.isSearchLoading;
        return next;
    }
};

// Follows the same copy rules as MoviesViewState, but has no flag for a search that is still
// loading.
struct SeriesViewState {
    QList<MediaCategory> categories;
    std::optional<qint64> selectedCategoryId;
    QList<SeriesItem> series;
    TitleRows<SeriesItem> searchResults;
    bool isSearching = false;

    struct Changes {
        std::optional<qint64> selectedCategoryId = std::nullopt;
        std::optional<QList<SeriesItem>> series = std::nullopt;
        std::optional<TitleRows<SeriesItem>> searchResults = std::nullopt;
        std::optional<bool> isSearching = std::nullopt;
    };
    [[nodiscard]] SeriesViewState copyWith(Changes changes) const
    {
        SeriesViewState next = *this;
        if (changes.selectedCategoryId)
            next.selectedCategoryId = changes.selectedCategoryId;
        if (changes.series)
            next.series = std::move(*changes.series);
        if (changes.searchResults)
            next.searchResults = std::move(*changes.searchResults);
        if (changes.isSearching)
            next.isSearching = *changes.isSearching;
        return next;
    }
};

// Keeps one list per kind of title. Ids are compared within a kind only, so a movie and a series
// with the same id do not affect each other.
struct FavoritesViewState {
    static constexpr int maxEntries = 50;

    QList<FavoriteLiveChannel> liveChannels;
    QList<FavoriteMovie> movies;
    QList<FavoriteSeries> series;

    // A change to one kind sets one field; the other two lists stay shared with the previous
    // state.
    struct Changes {
        std::optional<QList<FavoriteLiveChannel>> liveChannels = std::nullopt;
        std::optional<QList<FavoriteMovie>> movies = std::nullopt;
        std::optional<QList<FavoriteSeries>> series = std::nullopt;
    };
    [[nodiscard]] FavoritesViewState copyWith(Changes changes) const
    {
        FavoritesViewState next = *this;
        if (changes.liveChannels)
            next.liveChannels = std::move(*changes.liveChannels);
        if (changes.movies)
            next.movies = std::move(*changes.movies);
        if (changes.series)
            next.series = std::move(*changes.series);
        return next;
    }

    // A linear scan that stops at the first match; an empty list gives false.
    [[nodiscard]] bool isMovieFavorite(qint64 movieId) const
    {
        return std::any_of(movies.cbegin(), movies.cend(), [&](const FavoriteMovie &m) { return m.id == movieId; });
    }
    [[nodiscard]] bool isSeriesFavorite(qint64 seriesId) const
    {
        return std::any_of(series.cbegin(), series.cend(), [&](const FavoriteSeries &s) { return s.id == seriesId; });
    }
    [[nodiscard]] bool isLiveChannelFavorite(qint64 channelId) const
    {
        return std::any_of(liveChannels.cbegin(), liveChannels.cend(),
                           [&](const FavoriteLiveChannel &c) { return c.id == channelId; });
    }
};
