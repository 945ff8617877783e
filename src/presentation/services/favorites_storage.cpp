/*
 * Stores three favourite lists through two shared templates, which pair a record type with a key.
 * Reading decodes the stored text and writing encodes the whole list, replacing what was there.
 * The public methods are plain functions that hand on the template's task.
 */
#include "presentation/services/favorites_storage.h"

#include "platform/async/when_all.h"
#include "platform/store/secure_storage.h"
#include "presentation/services/stored_list.h"

namespace {
const QString kMoviesKey = QStringLiteral("favorite_movies_v1");
const QString kSeriesKey = QStringLiteral("favorite_series_v1");
const QString kLiveKey = QStringLiteral("favorite_live_v1");
} // namespace

FavoritesStorage::FavoritesStorage(std::shared_ptr<SecureStorage> storage)
    : m_storage(std::move(storage))
{}

// Defined here rather than in the header, so it can be instantiated only from this file.
template <typename Record>
QCoro::Task<QList<Record>> FavoritesStorage::readList(QString key)
{
    // Keeps the store alive across the suspension without relying on this object.
    auto storage = m_storage;
    const std::optional<QString> text = co_await storage->read(key);
    co_return StoredList::decode<Record>(text, u"FavoritesStorage", key);
}

template <typename Record>
QCoro::Task<> FavoritesStorage::writeList(QString key, QList<Record> list)
{
    // The secure store completes writes to one key in the order they were started.
    auto storage = m_storage;
    // The list is a by-value parameter, so the caller may change its own copy while the write is
    // pending.
    co_await storage->write(key, StoredList::encode(list));
}

QCoro::Task<QList<FavoriteMovie>> FavoritesStorage::getFavoriteMovies() { return readList<FavoriteMovie>(kMoviesKey); }

QCoro::Task<QList<FavoriteSeries>> FavoritesStorage::getFavoriteSeries()
{
    return readList<FavoriteSeries>(kSeriesKey);
}

QCoro::Task<QList<FavoriteLiveChannel>> FavoritesStorage::getFavoriteLiveChannels()
{
    return readList<FavoriteLiveChannel>(kLiveKey);
}

QCoro::Task<> FavoritesStorage::saveFavoriteMovies(QList<FavoriteMovie> list)
{
    return writeList(kMoviesKey, std::move(list));
}

QCoro::Task<> FavoritesStorage::saveFavoriteSeries(QList<FavoriteSeries> list)
{
    return writeList(kSeriesKey, std::move(list));
}

QCoro::Task<> FavoritesStorage::saveFavoriteLiveChannels(QList<FavoriteLiveChannel> list)
{
    return writeList(kLiveKey, std::move(list));
}

QCoro::Task<> FavoritesStorage::clearAll()
{
    auto storage = m_storage;
    // All three removals are started before the first await, so none waits for another.
    QCoro::Task<> live = storage->remove(kLiveKey);
    QCoro::Task<> movies = storage->remove(kMoviesKey);
    QCoro::Task<> series = storage->remove(kSeriesKey);
    auto all = whenAll(std::move(live), std::move(movies), std::move(series));
    co_await std::move(all);
}
