/*
 * Checks the stores that keep favourites, recently watched titles, the last live choices and the
 * UI mode as text under fixed keys. Each run starts with an empty encrypted storage in a temporary
 * folder; the UI mode store uses an ini file there instead. The put and get helpers go past the
 * stores to the raw text, so a test can plant damaged data or compare the exact JSON written. The
 * stores return tasks, which are waited for one by one, or started together where overlapping
 * calls are the point.
 */
#include "platform/store/encrypted_file_secure_storage.h"
#include "platform/store/settings_preferences_store.h"
#include "presentation/services/app_preferences_storage.h"
#include "presentation/services/app_ui_mode_storage.h"
#include "presentation/services/favorites_storage.h"
#include "presentation/services/recent_watch_storage.h"
#include "support/temp_folder.h"

#include <QtTest>

namespace {

// The title follows from the id, so M8 belongs to movie 8. The position can be set to tell two
// saves of the same movie apart.
RecentMovieWatch movieWatch(qint64 id, qint64 positionMs = 1000)
{
    RecentMovieWatch w;
    w.movieId = id;
    w.title = QStringLiteral("M%1").arg(id);
    w.positionMs = positionMs;
    return w;
}

// Series and episode are given separately, because a test may save two episodes of one series.
RecentSeriesWatch seriesWatch(qint64 id, const QString &episodeId)
{
    RecentSeriesWatch w;
    w.seriesId = id;
    w.seriesTitle = QStringLiteral("S%1").arg(id);
    w.episodeId = episodeId;
    return w;
}

} // namespace

class TestDeviceStores : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void favoriteFormatsRoundTrip();
    void favoriteReading_data();
    void favoriteReading();
    void favoriteEntitiesHaveNoCategory();
    void favoritesClearAll();
    void favoritesOverlappingSavesKeepLastState();

    void recentFormatsRoundTrip();
    void recentSaveMovesToFrontAndCaps();
    void recentSeriesOneEntryPerSeries();
    void recentIgnoresIdsBelowOne();
    void recentUnreadableEntrySkipped();
    void recentOverlappingSavesKeepEveryUpdate();
    void recentClearAll();

    void lastLiveCategory_data();
    void lastLiveCategory();
    void lastLiveChannel_data();
    void lastLiveChannel();
    void uiModeCode_data();
    void uiModeCode();

private:
    // Blocks until the task has finished, with the event loop running meanwhile, and returns its
    // result. The task is moved in, so a named task must be passed with std::move and not used
    // again.
    template <typename T>
    T wait(QCoro::Task<T> task)
    {
        return QCoro::waitFor(std::move(task));
    }
    // Writes raw text under a key without going through a store, so a test can plant content that
    // no store would write.
    void put(const QString &key, const QString &value) { wait(m_storage->write(key, value)); }
    // Reads the raw text; an empty optional means that the key does not exist, which differs from
    // an empty list stored as text.
    std::optional<QString> get(const QString &key) { return wait(m_storage->read(key)); }

    // Declared before the storage so that it is destroyed after it, the same order as in cleanup.
    std::unique_ptr<TestSupport::TempFolder> m_folder;
    std::shared_ptr<SecureStorage> m_storage;
};

void TestDeviceStores::init()
{
    // Runs before every test and every table row, so nothing stored by one row can be seen by the
    // next.
    m_folder = std::make_unique<TestSupport::TempFolder>();
    QVERIFY(m_folder->isValid());
    // The key backend is given a path in the same folder, so each run has a key of its own next to
    // its data.
    m_storage = std::make_shared<EncryptedFileSecureStorage>(
        m_folder->path(), nullptr, std::make_shared<FileSecureKeyBackend>(m_folder->filePath("key")));
}

void TestDeviceStores::cleanup()
{
    // The storage is let go before the folder it works in is removed.
    m_storage.reset();
    m_folder.reset();
}

// Compares the stored JSON letter by letter. Member names, their order and the explicit nulls are
// part of the format, and a change to them would affect data already on a device.
void TestDeviceStores::favoriteFormatsRoundTrip()
{
    FavoritesStorage store(m_storage);
    MovieItem movie;
    // Larger than 32 bits can hold, so narrowing the id anywhere on the way to the text and back
    // would show.
    movie.id = 9000000001LL;
    // The quotes must come out escaped in the JSON and unescaped when read.
    movie.title = QStringLiteral("T \"q\"");
    movie.poster = "p";
    movie.description = "d";
    movie.duration = "90 min";
    movie.streamUrl = "http://h/movie/u/p/1.mp4";
    // Set on purpose although the expected text has no category: fromEntity does not carry it
    // over.
    movie.categoryId = 4;
    movie.rating = "7.3";
    movie.genre = "Drama";
    // The second argument of fromEntity is the time of the change and ends up as updatedAtMs.
    wait(store.saveFavoriteMovies({FavoriteMovie::fromEntity(movie, 1700000000000LL)}));
    // Fields without a value, here year, cast and director, are written as null and not left out.
    QCOMPARE(get("favorite_movies_v1"),
             QStringLiteral(
                 "[{\"id\":9000000001,\"title\":\"T "
                 "\\\"q\\\"\",\"poster\":\"p\",\"description\":\"d\",\"duration\":\"90 min\","
                 "\"streamUrl\":\"http://h/movie/u/p/1.mp4\",\"rating\":\"7.3\",\"year\":null,\"genre\":\"Drama\","
                 "\"cast\":null,\"director\":null,\"updatedAtMs\":1700000000000}]"));
    const QList<FavoriteMovie> movies = wait(store.getFavoriteMovies());
    QCOMPARE(movies.size(), 1);
    QCOMPARE(movies.first().id, movie.id);
    QCOMPARE(movies.first().title, movie.title);
    QCOMPARE(movies.first().rating, movie.rating);
    QVERIFY(!movies.first().year.has_value());
    QCOMPARE(movies.first().updatedAtMs, 1700000000000LL);

    SeriesItem series;
    series.id = 5;
    series.title = "S";
    series.year = "2020";
    wait(store.saveFavoriteSeries({FavoriteSeries::fromEntity(series, 5)}));
    // Poster and plot were not set either but are written as empty text, while the optional rating
    // and genre become null.
    QCOMPARE(get("favorite_series_v1"),
             QStringLiteral("[{\"id\":5,\"title\":\"S\",\"poster\":\"\",\"plot\":\"\",\"rating\":null,\"year\":"
                            "\"2020\",\"genre\":null,\"updatedAtMs\":5}]"));
    QCOMPARE(wait(store.getFavoriteSeries()).first().year, std::optional<QString>("2020"));

    const LegacyLiveChannel channel{77, "News", "http://logo", "http://h/live/u/p/77.ts", std::nullopt};
    wait(store.saveFavoriteLiveChannels({FavoriteLiveChannel::fromEntity(channel, 6)}));
    QCOMPARE(get("favorite_live_v1"),
             QStringLiteral("[{\"id\":77,\"name\":\"News\",\"logo\":\"http://logo\",\"streamUrl\":\"http://h/live/u/p/"
                            "77.ts\",\"epgChannelId\":null,\"updatedAtMs\":6}]"));
    QCOMPARE(wait(store.getFavoriteLiveChannels()).first().name, QStringLiteral("News"));
}

void TestDeviceStores::favoriteReading_data()
{
    QTest::addColumn<QString>("stored"); // "<none>": absent
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("ratings"); // "<none>" for none
    // In this row and the next three nothing usable is stored. Each gives an empty list and no
    // error, so a damaged value cannot stop the caller.
    QTest::newRow("absent") << "<none>" << QStringList{} << QStringList{};
    QTest::newRow("blank") << "   " << QStringList{} << QStringList{};
    QTest::newRow("garbage") << "not json" << QStringList{} << QStringList{};
    QTest::newRow("not a list") << "{\"id\":1}" << QStringList{} << QStringList{};
    // Entries that are not objects are passed over one by one; the object among them is still
    // read. Its missing rating reads as no value.
    QTest::newRow("non-objects skipped") << "[1, \"x\", {\"id\":1,\"title\":\"A\"}, null]" << QStringList{"A"}
                                         << QStringList{"<none>"};
    // A member of the wrong type costs only its own entry, not the whole list. The next row shows
    // the same for the title.
    QTest::newRow("id as text skips only that entry")
        << "[{\"id\":\"1\",\"title\":\"Bad\"},{\"id\":2,\"title\":\"Good\"}]" << QStringList{"Good"}
        << QStringList{"<none>"};
    QTest::newRow("title as number skipped")
        << "[{\"id\":1,\"title\":5},{\"id\":2,\"title\":\"Good\"}]" << QStringList{"Good"} << QStringList{"<none>"};
    // The rating is more lenient than id and title: a number is accepted and turned into text, 8
    // into "8" without a decimal part.
    QTest::newRow("rating number becomes text")
        << "[{\"id\":1,\"title\":\"A\",\"rating\":8},{\"id\":2,\"title\":\"B\",\"rating\":7.5}]"
        << QStringList{"A", "B"} << QStringList{"8", "7.5"};
    // Null is treated like a missing member, not like a wrong type: the entry stays, with an empty
    // title.
    QTest::newRow("null members") << "[{\"id\":null,\"title\":null,\"rating\":null}]" << QStringList{""}
                                  << QStringList{"<none>"};
    // A real number is accepted as an id, unlike the text "1" above, so the entry is kept.
    QTest::newRow("real id truncated") << "[{\"id\":3.9,\"title\":\"R\"}]" << QStringList{"R"} << QStringList{"<none>"};
}

void TestDeviceStores::favoriteReading()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, ratings);
    // The marker is needed because an absent key and a blank value are separate cases; for the
    // marker nothing is written.
    if (stored != QLatin1String("<none>"))
        put("favorite_movies_v1", stored);
    FavoritesStorage store(m_storage);
    const QList<FavoriteMovie> movies = wait(store.getFavoriteMovies());
    QStringList gotTitles, gotRatings;
    for (const auto &m : movies) {
        gotTitles << m.title;
        gotRatings << m.rating.value_or("<none>");
        // None of the planted texts has updatedAtMs, so a missing time must read as 0.
        QCOMPARE(m.updatedAtMs, 0);
    }
    QCOMPARE(gotTitles, titles);
    QCOMPARE(gotRatings, ratings);
    // Reading never changes the stored text.
    if (stored != QLatin1String("<none>"))
        QCOMPARE(get("favorite_movies_v1"), std::optional(stored));
}

// Favourites are stored without a category, so an entity made from one must have it empty and not
// filled with a default. Cast and genre show that other optional fields do come through.
void TestDeviceStores::favoriteEntitiesHaveNoCategory()
{
    put("favorite_movies_v1", "[{\"id\":1,\"title\":\"A\",\"cast\":\"X\"}]");
    put("favorite_series_v1", "[{\"id\":2,\"title\":\"B\",\"genre\":\"G\"}]");
    FavoritesStorage store(m_storage);
    const MovieItem movie = wait(store.getFavoriteMovies()).first().toEntity();
    QVERIFY(!movie.categoryId && !movie.categoryName);
    QCOMPARE(movie.cast, std::optional<QString>("X"));
    const SeriesItem series = wait(store.getFavoriteSeries()).first().toEntity();
    QVERIFY(!series.categoryId && !series.categoryName);
    QCOMPARE(series.genre, std::optional<QString>("G"));
}

void TestDeviceStores::favoritesClearAll()
{
    FavoritesStorage store(m_storage);
    wait(store.clearAll()); // nothing stored: no error
    // Default entries are enough, as only the presence of the keys matters. No series are saved,
    // so clearAll also meets a key that is missing beside two that exist.
    wait(store.saveFavoriteMovies({FavoriteMovie{}}));
    wait(store.saveFavoriteLiveChannels({FavoriteLiveChannel{}}));
    wait(store.clearAll());
    // The keys must be gone altogether; an empty list left behind would fail here.
    QVERIFY(!get("favorite_movies_v1") && !get("favorite_series_v1") && !get("favorite_live_v1"));
}

void TestDeviceStores::favoritesOverlappingSavesKeepLastState()
{
    FavoritesStorage store(m_storage);
    QList<FavoriteSeries> lists[3];
    for (int n = 0; n < 3; ++n)
        for (int i = 0; i <= n; ++i) {
            FavoriteSeries series;
            series.id = i + 1;
            series.title = QStringLiteral("S%1").arg(i + 1);
            lists[n].append(series);
        }
    // The saves are started without waiting in between, so they can overlap. Each replaces the
    // whole list, and the one started last must win.
    auto a = store.saveFavoriteSeries(lists[0]);
    auto b = store.saveFavoriteSeries(lists[1]);
    auto c = store.saveFavoriteSeries(lists[2]);
    FavoriteMovie movie;
    movie.id = 7;
    // A save under another key runs among them and must neither be lost nor disturb the series.
    auto movies = store.saveFavoriteMovies({movie});
    // Waited for in a different order from the start, so the result has to follow the order of the
    // calls and not the order of waiting.
    wait(std::move(c));
    wait(std::move(a));
    wait(std::move(b));
    wait(std::move(movies));
    QCOMPARE(wait(store.getFavoriteSeries()).size(), 3);
    QCOMPARE(wait(store.getFavoriteMovies()).first().id, 7);
}

void TestDeviceStores::recentFormatsRoundTrip()
{
    RecentWatchStorage store(m_storage);
    RecentSeriesWatch w = seriesWatch(3, "123");
    w.seasonNumber = 2;
    w.episodeNumber = 4;
    w.positionMs = 5000;
    w.durationMs = 60000;
    w.updatedAtMs = 42;
    w.rating = "8";
    wait(store.saveSeriesWatch(w));
    QCOMPARE(
        get("recent_series_v1"),
        QStringLiteral(
            "[{\"seriesId\":3,\"seriesTitle\":\"S3\",\"seriesPoster\":\"\",\"seriesPlot\":\"\",\"episodeId\":\"123\","
            "\"episodeTitle\":\"\",\"episodeStreamUrl\":\"\",\"seasonNumber\":2,\"episodeNumber\":4,\"positionMs\":"
            "5000,"
            "\"durationMs\":60000,\"updatedAtMs\":42,\"rating\":\"8\",\"year\":null,\"genre\":null}]"));
    // Entries are looked up by series id, not by episode id.
    const auto back = wait(store.getSeriesWatch(3));
    QVERIFY(back);
    QCOMPARE(back->episodeId, QStringLiteral("123"));
    QCOMPARE(back->positionMs, 5000);
    QCOMPARE(back->toSeriesItem().title, QStringLiteral("S3"));

    RecentMovieWatch m = movieWatch(8, 1500);
    m.durationLabel = "1h";
    m.year = "2001";
    wait(store.saveMovieWatch(m));
    // Numbers that were not set are stored as 0, optional texts as null.
    QCOMPARE(get("recent_movies_v1"), QStringLiteral("[{\"movieId\":8,\"title\":\"M8\",\"poster\":\"\",\"streamUrl\":"
                                                     "\"\",\"description\":\"\",\"durationLabel\":\"1h\","
                                                     "\"positionMs\":1500,\"durationMs\":0,\"updatedAtMs\":0,"
                                                     "\"rating\":null,\"year\":\"2001\",\"genre\":null}]"));
    // The stored label 1h returns as the duration of the item. Cast and category are not part of
    // the stored entry, so they stay empty.
    const MovieItem item = wait(store.getMovieWatch(8))->toMovieItem();
    QCOMPARE(item.duration, QStringLiteral("1h"));
    QVERIFY(!item.cast && !item.categoryId);
    // An id that was never saved gives an empty optional and no error.
    QVERIFY(!wait(store.getMovieWatch(9)).has_value());
}

void TestDeviceStores::recentSaveMovesToFrontAndCaps()
{
    RecentWatchStorage store(m_storage);
    // Thirty saves fill the list exactly to its limit. The newest is in front, so movie 1 is at
    // the end.
    for (int id = 1; id <= 30; ++id)
        wait(store.saveMovieWatch(movieWatch(id)));
    // Movie 10 is in the list already: its entry is replaced and moved to the front, so the size
    // stays 30 and the position becomes 99.
    wait(store.saveMovieWatch(movieWatch(10, 99)));
    QList<RecentMovieWatch> list = wait(store.getRecentMovies());
    QCOMPARE(list.size(), 30);
    QCOMPARE(list.first().movieId, 10);
    QCOMPARE(list.first().positionMs, 99);
    // A new movie in a full list pushes out the one at the end. That is movie 1, since only movie
    // 10 has moved.
    wait(store.saveMovieWatch(movieWatch(31)));
    list = wait(store.getRecentMovies());
    QCOMPARE(list.size(), 30);
    QCOMPARE(list.first().movieId, 31);
    QVERIFY(std::none_of(list.cbegin(), list.cend(), [](const auto &w) { return w.movieId == 1; }));
}

void TestDeviceStores::recentSeriesOneEntryPerSeries()
{
    RecentWatchStorage store(m_storage);
    wait(store.saveSeriesWatch(seriesWatch(5, "e2")));
    wait(store.saveSeriesWatch(seriesWatch(6, "x")));
    // The series id decides what counts as the same entry: e3 takes the place of e2 and moves
    // ahead of series 6, which leaves two entries.
    wait(store.saveSeriesWatch(seriesWatch(5, "e3")));
    const QList<RecentSeriesWatch> list = wait(store.getRecentSeries());
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.first().episodeId, QStringLiteral("e3"));
}

void TestDeviceStores::recentIgnoresIdsBelowOne()
{
    auto memory = m_storage;
    RecentWatchStorage store(memory);
    wait(store.saveMovieWatch(movieWatch(0)));
    wait(store.saveMovieWatch(movieWatch(-3)));
    wait(store.saveSeriesWatch(seriesWatch(0, "e")));
    // An ignored save writes nothing at all, not even an empty list.
    QVERIFY(!get("recent_movies_v1") && !get("recent_series_v1"));
}

void TestDeviceStores::recentUnreadableEntrySkipped()
{
    // The first entry has a number where the episode id must be text, so it is unreadable; the
    // second is sound.
    put("recent_series_v1", "[{\"seriesId\":1,\"episodeId\":7},{\"seriesId\":2,\"episodeId\":\"ok\"}]");
    RecentWatchStorage store(m_storage);
    QVERIFY(!wait(store.getSeriesWatch(1)).has_value());
    QCOMPARE(wait(store.getSeriesWatch(2))->episodeId, QStringLiteral("ok"));
    // The next save keeps the readable entry.
    wait(store.saveSeriesWatch(seriesWatch(3, "n")));
    // Series 2 and the new series 3. The save rewrites the list from what could be read, so the
    // unreadable entry is gone from then on.
    QCOMPARE(wait(store.getRecentSeries()).size(), 2);
    // When the whole text is unreadable the list counts as empty, and the next save starts a new
    // one instead of failing.
    put("recent_movies_v1", "garbage");
    QVERIFY(wait(store.getRecentMovies()).isEmpty());
    wait(store.saveMovieWatch(movieWatch(4)));
    QCOMPARE(wait(store.getRecentMovies()).size(), 1);
}

void TestDeviceStores::recentOverlappingSavesKeepEveryUpdate()
{
    RecentWatchStorage store(m_storage);
    // A save here changes one entry of the stored list and writes the list back. Two saves working
    // from the same old list would lose one change, so they have to take effect one after another.
    auto a = store.saveMovieWatch(movieWatch(1));
    auto b = store.saveMovieWatch(movieWatch(2));
    // Movie 1 again: it must replace the first entry and come to the front, giving 1 with position
    // 777 and then 2.
    auto c = store.saveMovieWatch(movieWatch(1, 777));
    auto d = store.saveSeriesWatch(seriesWatch(9, "e"));
    wait(std::move(a));
    wait(std::move(b));
    wait(std::move(c));
    wait(std::move(d));
    const QList<RecentMovieWatch> list = wait(store.getRecentMovies());
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.first().movieId, 1);
    QCOMPARE(list.first().positionMs, 777);
    QCOMPARE(wait(store.getRecentSeries()).size(), 1);
}

void TestDeviceStores::recentClearAll()
{
    RecentWatchStorage store(m_storage);
    // Clearing while nothing is stored must not fail.
    wait(store.clearAll());
    wait(store.saveMovieWatch(movieWatch(1)));
    wait(store.saveSeriesWatch(seriesWatch(1, "e")));
    // The save is still under way when the clear is called. The clear must take effect after it,
    // or movie 2 would be written back into a cleared store.
    auto save = store.saveMovieWatch(movieWatch(2));
    auto clear = store.clearAll();
    wait(std::move(save));
    wait(std::move(clear));
    QVERIFY(wait(store.getRecentMovies()).isEmpty());
    QVERIFY(wait(store.getRecentSeries()).isEmpty());
}

void TestDeviceStores::lastLiveCategory_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("stored"); // "<none>": key deleted
    QTest::newRow("trimmed") << "  42 "
                             << "42";
    QTest::newRow("own id") << "__favorites__"
                            << "__favorites__";
    // A blank id is taken as no choice: the key is deleted instead of holding blanks.
    QTest::newRow("blank deletes") << "   "
                                   << "<none>";
}

void TestDeviceStores::lastLiveCategory()
{
    QFETCH(QString, written);
    QFETCH(QString, stored);
    AppPreferencesStorage store(m_storage);
    // An old value is planted first, so the blank row proves that the key is deleted and not
    // merely left unwritten.
    put("last_live_category_id_v1", "old");
    wait(store.setLastLiveCategoryId(written));
    const std::optional<QString> expected = stored == QLatin1String("<none>") ? std::nullopt : std::optional(stored);
    // The raw text is checked as well as the getter, which shows that trimming happens when the
    // value is written.
    QCOMPARE(get("last_live_category_id_v1"), expected);
    QCOMPARE(wait(store.getLastLiveCategoryId()), expected);
}

void TestDeviceStores::lastLiveChannel_data()
{
    QTest::addColumn<QString>("stored"); // "<none>": absent
    QTest::addColumn<std::optional<qint64>>("read");
    QTest::newRow("absent") << "<none>" << std::optional<qint64>();
    QTest::newRow("blank") << "  " << std::optional<qint64>();
    // Blanks around the number are allowed when reading.
    QTest::newRow("number") << " 12 " << std::optional<qint64>(12);
    // Does not fit in 32 bits, so the id must be read as a 64-bit number.
    QTest::newRow("64-bit") << "9000000000" << std::optional<qint64>(9000000000LL);
    // The getter does not filter by sign, while the setter below deletes the key for anything it
    // is given under 1.
    QTest::newRow("negative kept") << "-4" << std::optional<qint64>(-4);
    QTest::newRow("not a number") << "abc" << std::optional<qint64>();
    // Only whole numbers count; 1.5 is refused, not cut to 1.
    QTest::newRow("real") << "1.5" << std::optional<qint64>();
}

void TestDeviceStores::lastLiveChannel()
{
    QFETCH(QString, stored);
    QFETCH(std::optional<qint64>, read);
    AppPreferencesStorage store(m_storage);
    if (stored != QLatin1String("<none>"))
        put("last_live_channel_id_v1", stored);
    QCOMPARE(wait(store.getLastLiveChannelId()), read);
    // Whatever the row planted, readable or not, is overwritten by the new id.
    wait(store.setLastLiveChannelId(77));
    QCOMPARE(get("last_live_channel_id_v1"), std::optional<QString>("77"));
    // 0 is not stored as text but removes the key, so the next read finds no last channel.
    wait(store.setLastLiveChannelId(0));
    QVERIFY(!get("last_live_channel_id_v1"));
    // Stores a valid id first; otherwise the key would already be missing and the deletion by -1
    // would prove nothing.
    wait(store.setLastLiveChannelId(5));
    wait(store.setLastLiveChannelId(-1));
    QVERIFY(!get("last_live_channel_id_v1"));
    // The startup mode comes back with its leading blank, so this getter does not trim, unlike the
    // one for the channel id.
    put("live_startup_mode_v1", " favorites_last_watched");
    QCOMPARE(wait(store.getLiveStartupModeCode()), std::optional<QString>(" favorites_last_watched"));
}

void TestDeviceStores::uiModeCode_data()
{
    QTest::addColumn<QString>("written"); // "<none>": nothing written
    QTest::addColumn<std::optional<QString>>("read");
    QTest::newRow("nothing") << "<none>" << std::optional<QString>();
    QTest::newRow("tv with blanks") << "  tv " << std::optional<QString>("tv");
    QTest::newRow("mobile") << "mobile" << std::optional<QString>("mobile");
    // Empty text is written here, unlike in the first row where nothing is written, yet both read
    // as no mode.
    QTest::newRow("empty") << "" << std::optional<QString>();
}

void TestDeviceStores::uiModeCode()
{
    QFETCH(QString, written);
    QFETCH(std::optional<QString>, read);
    const QString ini = m_folder->filePath("prefs.ini");
    // The store is given a function that creates the preferences, not the preferences themselves.
    // The path is captured by value, so the function does not depend on the local variable.
    const AppUiModeStorage store([ini] { return std::make_shared<SettingsPreferencesStore>(ini); });
    if (written != QLatin1String("<none>"))
        wait(store.setModeCode(written));
    QCOMPARE(wait(store.getModeCode()), read);
}

QTEST_GUILESS_MAIN(TestDeviceStores)
#include "tst_device_stores.moc"
