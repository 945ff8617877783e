#pragma once

#include "presentation/models/favorite_models.h"

#include <QCoroTask>
#include <QList>
#include <memory>

class SecureStorage;

// The three favourite lists, each a JSON array under its own secure-store key, read and written
// whole. Ordering, limits and duplicates are the favourites controller's concern. UI thread only.
class FavoritesStorage {
public:
    explicit FavoritesStorage(std::shared_ptr<SecureStorage> storage);

    [[nodiscard]] QCoro::Task<QList<FavoriteMovie>> getFavoriteMovies();
    [[nodiscard]] QCoro::Task<QList<FavoriteSeries>> getFavoriteSeries();
    [[nodiscard]] QCoro::Task<QList<FavoriteLiveChannel>> getFavoriteLiveChannels();
    [[nodiscard]] QCoro::Task<> saveFavoriteMovies(QList<FavoriteMovie> list);
    [[nodiscard]] QCoro::Task<> saveFavoriteSeries(QList<FavoriteSeries> list);
    [[nodiscard]] QCoro::Task<> saveFavoriteLiveChannels(QList<FavoriteLiveChannel> list);
    // Deletes the three keys together; completes when all three have.
    [[nodiscard]] QCoro::Task<> clearAll();

private:
    template <typename Record>
    QCoro::Task<QList<Record>> readList(QString key);
    template <typename Record>
    QCoro::Task<> writeList(QString key, QList<Record> list);

    std::shared_ptr<SecureStorage> m_storage;
};
