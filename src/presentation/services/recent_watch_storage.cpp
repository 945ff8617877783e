/*
 * Stores the recent movie and series lists, each as one JSON text under its own key in
 * SecureStorage. A save reads the whole list, puts the entry at the front and writes the list
 * back, which is why the methods hold one lock from m_queue around their store access. The two
 * lookups by id take no lock of their own: they go through the list getters, which do.
 */
#include "presentation/services/recent_watch_storage.h"

#include "platform/async/when_all.h"
#include "platform/store/secure_storage.h"
#include "presentation/services/stored_list.h"

namespace {

const QString kRecentMoviesKey = QStringLiteral("recent_movies_v1");
const QString kRecentSeriesKey = QStringLiteral("recent_series_v1");

// Needs the queue lock held by the caller. The storage pointer and the key are taken by value so
// that the coroutine owns them while it is suspended. A missing value comes back as an empty list.
template <typename Record>
QCoro::Task<QList<Record>> readList(std::shared_ptr<SecureStorage> storage, QString key)
{
    const std::optional<QString> text = co_await storage->read(key);
    co_return StoredList::decode<Record>(text, u"RecentWatchStorage", key);
}

// A read, a change and a write with suspensions between them, so the caller must hold the queue
// lock throughout; otherwise two overlapping saves could start from the same list and the later
// write would drop the other's entry.
template <typename Record, typename Id>
QCoro::Task<> saveEntry(std::shared_ptr<SecureStorage> storage, QString key, Record entry, Id idOf)
{
    QList<Record> list = co_await readList<Record>(storage, key);
    // Taken before the entry is moved from. With ids 5, 3, 9 stored, saving 3 removes the old 3
    // and leaves 3, 5, 9.
    const qint64 id = idOf(entry);
    list.removeIf([&](const Record &r) { return idOf(r) == id; });
    list.prepend(std::move(entry));
    // A new id on a full list makes 31 entries; the cut drops the last one, which is the oldest.
    if (list.size() > RecentWatchStorage::maxEntries)
        list.resize(RecentWatchStorage::maxEntries);
    co_await storage->write(key, StoredList::encode(list));
}

} // namespace

RecentWatchStorage::RecentWatchStorage(std::shared_ptr<SecureStorage> storage)
    : m_storage(std::move(storage))
{}

QCoro::Task<> RecentWatchStorage::saveMovieWatch(RecentMovieWatch watch)
{
    // Checked before the lock, so an ignored save does not wait in the queue.
    if (watch.movieId <= 0)
        co_return;
    auto storage = m_storage;
    const auto lock = co_await m_queue.lock();
    auto idOf = [](const RecentMovieWatch &w) { return w.movieId; };
    QCoro::Task<> saving = saveEntry(storage, kRecentMoviesKey, std::move(watch), idOf);
    co_await std::move(saving);
}

QCoro::Task<> RecentWatchStorage::saveSeriesWatch(RecentSeriesWatch watch)
{
    if (watch.seriesId <= 0)
        co_return;
    auto storage = m_storage;
    const auto lock = co_await m_queue.lock();
    auto idOf = [](const RecentSeriesWatch &w) { return w.seriesId; };
    QCoro::Task<> saving = saveEntry(storage, kRecentSeriesKey, std::move(watch), idOf);
    co_await std::move(saving);
}

QCoro::Task<QList<RecentMovieWatch>> RecentWatchStorage::getRecentMovies()
{
    auto storage = m_storage;
    const auto lock = co_await m_queue.lock();
    co_return co_await readList<RecentMovieWatch>(storage, kRecentMoviesKey);
}

QCoro::Task<QList<RecentSeriesWatch>> RecentWatchStorage::getRecentSeries()
{
    auto storage = m_storage;
    const auto lock = co_await m_queue.lock();
    co_return co_await readList<RecentSeriesWatch>(storage, kRecentSeriesKey);
}

QCoro::Task<std::optional<RecentMovieWatch>> RecentWatchStorage::getMovieWatch(qint64 movieId)
{
    // The getter takes the queue lock itself, so it must not be held here. The search runs on the
    // returned list, after the read is done.
    const QList<RecentMovieWatch> list = co_await getRecentMovies();
    for (const RecentMovieWatch &w : list)
        if (w.movieId == movieId)
            co_return w;
    co_return std::nullopt;
}

QCoro::Task<std::optional<RecentSeriesWatch>> RecentWatchStorage::getSeriesWatch(qint64 seriesId)
{
    const QList<RecentSeriesWatch> list = co_await getRecentSeries();
    for (const RecentSeriesWatch &w : list)
        if (w.seriesId == seriesId)
            co_return w;
    co_return std::nullopt;
}

QCoro::Task<> RecentWatchStorage::clearRecentMovies()
{
    auto storage = m_storage;
    const auto lock = co_await m_queue.lock();
    co_await storage->remove(kRecentMoviesKey);
}

QCoro::Task<> RecentWatchStorage::clearRecentSeries()
{
    auto storage = m_storage;
    const auto lock = co_await m_queue.lock();
    co_await storage->remove(kRecentSeriesKey);
}

QCoro::Task<> RecentWatchStorage::clearAll()
{
    auto storage = m_storage;
    // One lock spans both removals, so no save through this object can land between them.
    const auto lock = co_await m_queue.lock();
    QCoro::Task<> movies = storage->remove(kRecentMoviesKey);
    QCoro::Task<> series = storage->remove(kRecentSeriesKey);
    auto both = whenAll(std::move(movies), std::move(series));
    co_await std::move(both);
}
