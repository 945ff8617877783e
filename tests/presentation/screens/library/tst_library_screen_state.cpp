// The browse screens' state over the real library controllers, favourites and watch history, fed
// by a catalogue repository whose answers the test gives: the body, the virtual categories, what
// each category shows, the shared complete list, the failures with their retries.

#include "../../controllers/library_fakes.h"

#include "core/errors/app_exception.h"
#include "platform/async/clock.h"
#include "platform/store/memory_secure_storage.h"
#include "presentation/controllers/language_providers.h"
#include "presentation/controllers/library_providers.h"
#include "presentation/screens/library/library_screen_state.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Ids 1 and 2 are the only server categories, and their order matters: the tests expect the first
// one, Action, to be selected after loading.
const QList<MediaCategory> kScreenCategories{{1, "Action"}, {2, "Drama"}};

// Two titles in category 1 and one in category 2, so a grid of 2 rows means Action, 1 means Drama
// and 3 means All. The expected title lists follow this order.
QList<MovieItem> everyMovie() { return {movie(11, "Heat", 1), movie(12, "Ronin", 1), movie(21, "Amelie", 2)}; }
// The ids and categories mirror the movies, which lets one templated test body check both
// libraries with the same numbers.
QList<SeriesItem> everySeries()
{
    return {seriesItem(11, "Lost", {}, 1), seriesItem(12, "Fargo", {}, 1), seriesItem(21, "Dark", {}, 2)};
}

// Keeps the order of `all`. An id that no item carries, such as 77, gives an empty list rather
// than a failure.
template <typename Item>
QList<Item> inCategory(const QList<Item> &all, qint64 id)
{
    QList<Item> out;
    for (const Item &item : all)
        if (item.categoryId == id)
            out.append(item);
    return out;
}

// Answers every pending request of the fake repository, failing the category lists while
// `failCategories` and the complete list while `failEvery`.
struct Answers {
    // Rejects the category list of either library with a NetworkException, which puts the whole
    // body into its error state.
    bool failCategories = false;
    // Rejects only the unfiltered "movies" and "series" requests. Lists of a single category still
    // succeed, so the body can load while All has failed.
    bool failEvery = false;
};

// Plays the server until nothing is pending. One answer can lead to a new request, for example the
// categories and then the first category's list, so it works in rounds. It returns only after a
// clock run that left no request open, which means the work following the last answers has run
// too.
void settle(FakeCatalogueRepository &repo, VirtualClock &clock, const Answers &answers)
{
    // The limit ends the loop when requests keep coming or a name matches no branch below, such as
    // a "movie detail" request, which stays pending.
    for (int round = 0; round < 30; ++round) {
        // Queued work has to run first, because it is what issues the requests read on the next
        // line.
        clock.runPending();
        // A list of its own, so answering requests inside the loop cannot disturb the iteration.
        const QStringList pending = repo.pending();
        if (pending.isEmpty())
            return;
        for (const QString &name : pending) {
            if (name.endsWith(QLatin1String("categories"))) {
                if (answers.failCategories)
                    repo.categories(name).reject(NetworkException());
                else
                    repo.categories(name).resolve(kScreenCategories);
            } else if (name == QLatin1String("movies") || name == QLatin1String("series")) {
                // The name picks both the outcome and the typed accessor: movie requests are
                // answered through movies(), series requests through series().
                if (answers.failEvery && name == QLatin1String("movies"))
                    repo.movies(name).reject(TimeoutException());
                else if (answers.failEvery)
                    repo.series(name).reject(TimeoutException());
                else if (name == QLatin1String("movies"))
                    repo.movies(name).resolve(everyMovie());
                else
                    repo.series(name).resolve(everySeries());
            } else if (name.startsWith(QLatin1String("movies cat="))) {
                // The category id is the part after the equals sign: "movies cat=2" gives 2 and is
                // answered with Amelie alone.
                repo.movies(name).resolve(inCategory(everyMovie(), name.section('=', 1).toLongLong()));
            } else if (name.startsWith(QLatin1String("series cat="))) {
                repo.series(name).resolve(inCategory(everySeries(), name.section('=', 1).toLongLong()));
            }
        }
    }
}

// The list is taken by value, so the coroutine owns its copy and a later change to the caller's
// list does not reach a result already given.
QCoro::Task<QList<RecentMovieWatch>> storedHistory(QList<RecentMovieWatch> history) { co_return history; }

// Names in display order, which lets a test check that the virtual categories come before the
// server's.
QStringList rowNames(CategoryNavigationState &nav)
{
    QStringList out;
    for (const MediaCategory &c : nav.rows()->items())
        out.append(c.name);
    return out;
}

} // namespace

// QtTest calls init() and cleanup() around each data row, so no row sees the state of another.
// Each slot with a "library" column only fetches its row and picks the screen type; the checks are
// in the run templates.
class TestLibraryScreenState : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bodyFollowsTheController_data();
    void bodyFollowsTheController();
    void categoriesShowTheirTitles_data();
    void categoriesShowTheirTitles();
    void allIsTheSharedListAndVirtualCategoriesAreBuiltOnce_data();
    void allIsTheSharedListAndVirtualCategoriesAreBuiltOnce();
    void failedCompleteListShowsItsErrorUntilRetried_data();
    void failedCompleteListShowsItsErrorUntilRetried();
    void topBarReloadFetchesAgain_data();
    void topBarReloadFetchesAgain();
    void favouritesAndHistoryFollowTheirStores();
    void searchShowsResultsAndRestoresTheCategory_data();
    void searchShowsResultsAndRestoresTheCategory();
    void filtersNarrowTheGridFromAll();
    void filterMenuEnrichesMissingGenresInGroupsOfEight();
    void filterMenuFailureOffersRetry();
    void filterBarFieldWidths_data();
    void filterBarFieldWidths();

private:
    // These are templates over the screen type so that movies and series pass the same checks.
    // They stand outside the slots section because moc does not support template slots.
    template <typename Screen>
    void runSearch(const QString &query, const QString &found);
    template <typename Screen>
    void runBody(const QString &row);
    template <typename Screen>
    void runCategories(qint64 chosen, const QStringList &titles, int contentKind, const QString &header,
                       const QString &emptyText);
    template <typename Screen>
    void runShared();
    template <typename Screen>
    void runAllFailure();
    template <typename Screen>
    void runReload(bool serverFails);

    void seedHistoryAndFavourites();

    // Virtual time: nothing scheduled on it moves until a test calls runPending() or advance().
    std::unique_ptr<VirtualClock> m_clock;
    // Built from a reference to the clock, so it has to be released before m_clock.
    std::unique_ptr<ClockOverride> m_useClock;
    std::shared_ptr<FakeCatalogueRepository> m_repo;
    // Shared with the container. cleanup() leaves it alone, but init() replaces it, so each row
    // starts with a new store.
    std::shared_ptr<MemorySecureStorage> m_store;
    // Owns the controllers under test. It is released first, while the repository and the clock
    // still exist.
    std::unique_ptr<ProviderContainer> m_container;
};

// The order counts: the clock is replaced before the container exists, and the overrides are in
// place before a screen or controller reads a provider.
void TestLibraryScreenState::init()
{
    m_clock = std::make_unique<VirtualClock>();
    m_useClock = std::make_unique<ClockOverride>(*m_clock);
    m_repo = std::make_shared<FakeCatalogueRepository>();
    m_store = std::make_shared<MemorySecureStorage>();
    m_container = std::make_unique<ProviderContainer>();
    useFakeCatalogue(*m_container, m_repo);
    // The cast to the interface pointer gives the override the base type instead of the memory
    // store's own type.
    m_container->overrideWithValue(secureStorageProvider, std::shared_ptr<SecureStorage>(m_store));
    m_container->set(testAccountProvider, QStringLiteral("alice"));
}

// Runs in the reverse direction of init(): the container goes before the repository and clock its
// controllers use, and the override before the clock it refers to.
void TestLibraryScreenState::cleanup()
{
    m_container.reset();
    m_repo.reset();
    m_useClock.reset();
    m_clock.reset();
}

// Call it before the screen is built. History gets id 12 and favourites get id 21 in both
// libraries, so a mix-up of the two virtual categories shows as a wrong title.
void TestLibraryScreenState::seedHistoryAndFavourites()
{
    RecentMovieWatch watched;
    watched.movieId = 12;
    watched.title = QStringLiteral("Ronin");
    RecentSeriesWatch episode;
    episode.seriesId = 12;
    episode.seriesTitle = QStringLiteral("Fargo");
    m_container->overrideWithValue(recentMoviesProvider, QList<RecentMovieWatch>{watched});
    m_container->overrideWithValue(recentSeriesProvider, QList<RecentSeriesWatch>{episode});
    FavoritesController *favorites = m_container->notifier(favoritesControllerProvider);
    // Lets work queued by building the favourites controller finish before the toggles start.
    m_clock->runPending();
    // The two toggles are started without being awaited; the clock run below completes them, and
    // the check after it reads the outcome from the controller.
    QCoro::Task<bool> a = favorites->toggleMovie(movie(21, "Amelie", 2));
    QCoro::Task<bool> b = favorites->toggleSeries(seriesItem(21, "Dark", {}, 2));
    m_clock->runPending();
    // In QtTest a failed check returns from this helper only. The calling test goes on, with its
    // row already marked as failed.
    QVERIFY(favorites->isMovieFavorite(21) && favorites->isSeriesFavorite(21));
}

// Two libraries times three stages give six rows, named like "series: loaded".
void TestLibraryScreenState::bodyFollowsTheController_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("row");
    for (const char *library : {"movies", "series"}) {
        for (const char *row : {"loading", "failure then retry", "loaded"})
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(library, row))) << library << row;
    }
}

// The stages build on each other: "loading" stops after the first checks, "failure then retry"
// adds a failed load and then goes on to the content checks, and "loaded" goes straight to them.
template <typename Screen>
void TestLibraryScreenState::runBody(const QString &row)
{
    // Neither the clock nor the repository has been touched yet, so the loading state has to come
    // from construction alone.
    Screen screen(*m_container);
    using Sources = typename Screen::Sources;
    QCOMPARE(screen.bodyKind(), int(LibraryScreenState::BodyLoading));
    QCOMPARE(screen.bodyMessage(), QString::fromLatin1(Sources::loadingText));
    if (row == QLatin1String("loading"))
        return;
    if (row == QLatin1String("failure then retry")) {
        // Only the categories fail here; that alone is enough for the error body.
        settle(*m_repo, *m_clock, Answers{true, false});
        QCOMPARE(screen.bodyKind(), int(LibraryScreenState::BodyError));
        QCOMPARE(screen.bodyMessage(), NetworkException().message());
        // The body must be back to loading as soon as retry() returns, since the clock is not run
        // before the next check.
        screen.retry();
        QCOMPARE(screen.bodyKind(), int(LibraryScreenState::BodyLoading));
    }
    settle(*m_repo, *m_clock, Answers{});
    QCOMPARE(screen.bodyKind(), int(LibraryScreenState::BodyContent));
    QCOMPARE(rowNames(*screen.nav()),
             (QStringList{QString::fromLatin1(Sources::allText), "Favorites", "Recently watched", "Action", "Drama"}));
    // The first server category is the controller's choice.
    QCOMPARE(screen.selectedCategoryId(), qint64(1));
    // The screen and the navigation each report a selection, and the two have to agree or the
    // highlighted row would differ from the grid.
    QCOMPARE(screen.nav()->selectedId(), qint64(1));
    QCOMPARE(screen.headerTitle(), QStringLiteral("Action"));
    QCOMPARE(screen.contentKind(), int(LibraryScreenState::ContentGrid));
    // Heat and Ronin, the two titles of category 1; the series have Lost and Fargo there.
    QCOMPARE(screen.grid()->model()->rowCount(), 2);
}

void TestLibraryScreenState::bodyFollowsTheController()
{
    QFETCH(QString, library);
    QFETCH(QString, row);
    if (library == QLatin1String("movies"))
        runBody<MoviesScreenState>(row);
    else
        runBody<SeriesScreenState>(row);
}

void TestLibraryScreenState::categoriesShowTheirTitles_data()
{
    QTest::addColumn<QString>("library");
    // Either a word for a virtual category or a server id as text; the test function turns it into
    // the id of the library in question.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("emptyText");
    QTest::newRow("movies: All") << "movies"
                                 << "all" << QStringList{"Heat", "Ronin", "Amelie"} << "All Movies"
                                 << "No movies found.";
    QTest::newRow("movies: Favorites") << "movies"
                                       << "favorites" << QStringList{"Amelie"} << "Favorites"
                                       << "No favorite movies yet.";
    QTest::newRow("movies: Recently watched") << "movies"
                                              << "recent" << QStringList{"Ronin"} << "Recently watched"
                                              << "No recently watched movies yet.";
    QTest::newRow("movies: a server category") << "movies"
                                               << "2" << QStringList{"Amelie"} << "Drama"
                                               << "No movies available in this category.";
    // The repository answers category 77 with an empty list, yet the screen is expected to show
    // All with its three titles, header and empty text.
    QTest::newRow("movies: an unknown id shows All") << "movies"
                                                     << "77" << QStringList{"Heat", "Ronin", "Amelie"} << "All Movies"
                                                     << "No movies found.";
    QTest::newRow("series: All") << "series"
                                 << "all" << QStringList{"Lost", "Fargo", "Dark"} << "All Series"
                                 << "No series found.";
    QTest::newRow("series: Favorites") << "series"
                                       << "favorites" << QStringList{"Dark"} << "Favorites"
                                       << "No favorite series yet.";
    QTest::newRow("series: Recently watched") << "series"
                                              << "recent" << QStringList{"Fargo"} << "Recently watched"
                                              << "No recently watched series yet.";
    QTest::newRow("series: a server category") << "series"
                                               << "2" << QStringList{"Dark"} << "Drama"
                                               << "No series available in this category.";
}

// Selects one category as a view would, checks what the grid, header and empty text show, opens
// the first card, then moves to server category 2.
template <typename Screen>
void TestLibraryScreenState::runCategories(qint64 chosen, const QStringList &titles, int contentKind,
                                           const QString &header, const QString &emptyText)
{
    // Seeding comes before the screen so that favourites and history are already there when it
    // reads them.
    seedHistoryAndFavourites();
    Screen screen(*m_container);
    settle(*m_repo, *m_clock, Answers{});
    QCOMPARE(screen.bodyKind(), int(LibraryScreenState::BodyContent));
    // A snapshot of the request log. An equal log after the choice proves that a virtual category
    // sent nothing.
    const QStringList requestsBefore = m_repo->requests();
    QSignalSpy opened(&screen, &LibraryScreenState::openTitleRequested);

    // The views ask through the navigation; the screen decides.
    emit screen.nav()->selectionRequested(chosen);
    // Server ids are positive and virtual ids negative. The bound of 50 separates the existing ids
    // 1 and 2 from the unknown 77, for which the navigation's selection is not checked.
    if (chosen > 0) {
        // While the category loads the new one shows as selected over the loading grid.
        if (chosen < 50)
            QCOMPARE(screen.nav()->selectedId(), chosen);
        // Checked before any answer is given, so the skeleton has to appear with the selection
        // itself.
        QCOMPARE(screen.contentKind(), int(LibraryScreenState::ContentSkeleton));
        settle(*m_repo, *m_clock, Answers{});
    } else {
        // A virtual category asks the server for nothing.
        m_clock->runPending();
        QCOMPARE(m_repo->requests(), requestsBefore);
    }
    QCOMPARE(screen.contentKind(), contentKind);
    QCOMPARE(titlesOf(screen.grid()->model()->items()), titles);
    QCOMPARE(screen.headerTitle(), header);
    QVERIFY(screen.headerHasCategory());
    QCOMPARE(screen.grid()->emptyText(), emptyText);

    // A card of "Recently watched" with a stored entry opens at its position.
    screen.openRow(0);
    QCOMPARE(opened.size(), 1);
    // The second signal argument must be true for "Recently watched" and false for the other
    // categories, even though they can list titles that have a history entry.
    const bool fromRecent = chosen == Screen::LibraryTraits::recentCategoryId;
    QCOMPARE(opened.first().at(1).toBool(), fromRecent);

    // The server category chosen before stays in the view state; choosing one clears the virtual choice.
    emit screen.nav()->selectionRequested(2);
    // Server category 2 may have been the choice above already; the end state must be the same: no
    // virtual category and id 2 selected.
    settle(*m_repo, *m_clock, Answers{});
    QVERIFY(!screen.virtualCategoryId());
    QCOMPARE(screen.selectedCategoryId(), qint64(2));
}

void TestLibraryScreenState::categoriesShowTheirTitles()
{
    QFETCH(QString, library);
    QFETCH(QString, chosen);
    QFETCH(QStringList, titles);
    QFETCH(QString, header);
    QFETCH(QString, emptyText);
    // Maps the row's word to one of the three ids passed in; other text is read as a number, so
    // "77" becomes 77.
    const auto id = [&](qint64 all, qint64 favorites, qint64 recent) {
        if (chosen == QLatin1String("all"))
            return all;
        if (chosen == QLatin1String("favorites"))
            return favorites;
        if (chosen == QLatin1String("recent"))
            return recent;
        return chosen.toLongLong();
    };
    const int grid = LibraryScreenState::ContentGrid;
    // The virtual ids differ between the libraries and are written out here, so this table has to
    // change together with the traits' constants.
    if (library == QLatin1String("movies"))
        runCategories<MoviesScreenState>(id(-990000, -990004, -990001), titles, grid, header, emptyText);
    else
        runCategories<SeriesScreenState>(id(-990003, -990005, -990002), titles, grid, header, emptyText);
}

void TestLibraryScreenState::allIsTheSharedListAndVirtualCategoriesAreBuiltOnce_data()
{
    QTest::addColumn<QString>("library");
    QTest::newRow("movies") << "movies";
    QTest::newRow("series") << "series";
}

// Switches between All, Favorites and server categories and checks that neither the list of titles
// nor the category rows are made again, then changes the language, which must rebuild the rows
// exactly once.
template <typename Screen>
void TestLibraryScreenState::runShared()
{
    using Traits = typename Screen::LibraryTraits;
    using Sources = typename Screen::Sources;
    Screen screen(*m_container);
    settle(*m_repo, *m_clock, Answers{});
    const int builds = screen.categoryBuilds();
    QCOMPARE(builds, 1);
    // Counts resets of the row model; changing the selection must cause none.
    QSignalSpy rowsReset(screen.nav()->rows(), &QAbstractItemModel::modelReset);
    const auto all = m_container->read(Sources::all());
    QVERIFY(all.value());
    for (int round = 0; round < 3; ++round) {
        emit screen.nav()->selectionRequested(Traits::allCategoryId);
        // Equal data pointers mean that the grid and the provider share one buffer. Equal contents
        // would not be enough, since a deep copy would pass as well.
        QCOMPARE(screen.grid()->model()->items().constData(), all.value()->constData());
        emit screen.nav()->selectionRequested(Traits::favoritesCategoryId);
        // The rounds choose 2, 1, 2. Loading starts at 1, so each choice is a real change of
        // server category.
        emit screen.nav()->selectionRequested(round % 2 ? 1 : 2);
        settle(*m_repo, *m_clock, Answers{});
    }
    emit screen.nav()->selectionRequested(Traits::allCategoryId);
    QCOMPARE(screen.grid()->model()->items().constData(), all.value()->constData());
    QCOMPARE(screen.categoryBuilds(), builds);
    QCOMPARE(rowsReset.size(), 0);

    // A new language names the virtual categories anew.
    LanguageController *language = m_container->notifier(languageProvider);
    // The change is asynchronous, so the clock has to run before the rebuild can be counted.
    QCoro::Task<> arabic = language->setLanguage(AppLanguage::ar);
    m_clock->runPending();
    QCOMPARE(screen.categoryBuilds(), builds + 1);
    // Only a difference from the English name is required, so the check does not depend on the
    // wording of the translation.
    QVERIFY(rowNames(*screen.nav()).first() != QString::fromLatin1(Sources::allText));
    // The rebuild must keep the selection, here All.
    QCOMPARE(screen.nav()->selectedId(), Traits::allCategoryId);
}

void TestLibraryScreenState::allIsTheSharedListAndVirtualCategoriesAreBuiltOnce()
{
    QFETCH(QString, library);
    if (library == QLatin1String("movies"))
        runShared<MoviesScreenState>();
    else
        runShared<SeriesScreenState>();
}

void TestLibraryScreenState::failedCompleteListShowsItsErrorUntilRetried_data()
{
    // Same column and rows as the shared list test, so a row added there runs here too.
    allIsTheSharedListAndVirtualCategoriesAreBuiltOnce_data();
}

template <typename Screen>
void TestLibraryScreenState::runAllFailure()
{
    using Traits = typename Screen::LibraryTraits;
    Screen screen(*m_container);
    // Categories and category lists succeed and only the complete list fails, which keeps the body
    // usable and limits the error to All.
    settle(*m_repo, *m_clock, Answers{false, true});
    QCOMPARE(screen.bodyKind(), int(LibraryScreenState::BodyContent));
    // The clock does not run between this choice and the check, so the error must come from the
    // request that already failed during loading.
    emit screen.nav()->selectionRequested(Traits::allCategoryId);
    QCOMPARE(screen.contentKind(), int(LibraryScreenState::ContentError));
    QCOMPARE(screen.contentMessage(), TimeoutException().message());
    screen.retryContent();
    // Starts the new request but leaves it unanswered, which holds the screen in the loading state
    // checked below.
    m_clock->runPending();
    QCOMPARE(screen.contentKind(), int(LibraryScreenState::ContentSkeleton));
    QCOMPARE(screen.contentMessage(), QString::fromLatin1(Screen::Sources::loadingAllText));
    settle(*m_repo, *m_clock, Answers{});
    QCOMPARE(screen.contentKind(), int(LibraryScreenState::ContentGrid));
    QCOMPARE(screen.grid()->model()->rowCount(), 3);
}

void TestLibraryScreenState::failedCompleteListShowsItsErrorUntilRetried()
{
    QFETCH(QString, library);
    if (library == QLatin1String("movies"))
        runAllFailure<MoviesScreenState>();
    else
        runAllFailure<SeriesScreenState>();
}

void TestLibraryScreenState::topBarReloadFetchesAgain_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("serverFails");
    for (const char *library : {"movies", "series"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1: server answers").arg(library))) << library << false;
        QTest::newRow(qPrintable(QStringLiteral("%1: server fails").arg(library))) << library << true;
    }
}

// Reloads from category 2, not the default, so that a return to category 1 shows that the
// controller was rebuilt.
template <typename Screen>
void TestLibraryScreenState::runReload(bool serverFails)
{
    Screen screen(*m_container);
    settle(*m_repo, *m_clock, Answers{});
    emit screen.nav()->selectionRequested(2);
    settle(*m_repo, *m_clock, Answers{});
    QCOMPARE(screen.selectedCategoryId(), qint64(2));
    // The log's length before the reload; mid(before) later yields just the requests the reload
    // caused.
    const qsizetype before = m_repo->requests().size();

    screen.reloadFromTopBar();
    QVERIFY(screen.isReloading());
    // A second press while it runs does nothing.
    screen.reloadFromTopBar();
    // Starts the fetches without answering them, so the loading states can be seen. Either the
    // body or the grid may show it.
    m_clock->runPending();
    // The library shows its loading states while it is fetched again.
    QVERIFY(screen.bodyKind() == LibraryScreenState::BodyLoading
            || screen.contentKind() == LibraryScreenState::ContentSkeleton);
    // With serverFails the categories are rejected; otherwise all requests are answered.
    settle(*m_repo, *m_clock, Answers{serverFails, false});
    QVERIFY(!screen.isReloading());
    const QStringList after = m_repo->requests().mid(before);
    // One clear for two presses: the second press was ignored while the first reload was running.
    QCOMPARE(after.count(QStringLiteral("clear-cache")), 1);
    QVERIFY(after.filter(QStringLiteral("categories")).size() >= 1);
    // The snack bar is tied to the failure in both directions: shown when the server fails and
    // absent when it answers.
    QCOMPARE(screen.snackBars()->isShown(), serverFails);
    if (serverFails) {
        QCOMPARE(screen.snackBars()->text(), NetworkException().message());
        // The failure keeps the view the library had.
        QCOMPARE(screen.bodyKind(), int(LibraryScreenState::BodyContent));
    } else {
        // The rebuilt controller chooses its first category again.
        QCOMPARE(screen.bodyKind(), int(LibraryScreenState::BodyContent));
        QCOMPARE(screen.selectedCategoryId(), qint64(1));
    }
}

void TestLibraryScreenState::topBarReloadFetchesAgain()
{
    QFETCH(QString, library);
    QFETCH(bool, serverFails);
    if (library == QLatin1String("movies"))
        runReload<MoviesScreenState>(serverFails);
    else
        runReload<SeriesScreenState>(serverFails);
}

void TestLibraryScreenState::favouritesAndHistoryFollowTheirStores()
{
    QList<RecentMovieWatch> history;
    // The lambda captures the list by reference and copies it each time the provider is computed,
    // so an added entry shows only after the provider is invalidated.
    m_container->overrideWith(recentMoviesProvider, [&history](Ref) { return storedHistory(history); });
    MoviesScreenState screen(*m_container);
    settle(*m_repo, *m_clock, Answers{});
    FavoritesController *favorites = m_container->notifier(favoritesControllerProvider);
    emit screen.nav()->selectionRequested(MovieScreenTraits::favoritesCategoryId);
    QCOMPARE(screen.grid()->model()->rowCount(), 0);

    // A favourite added elsewhere shows at once, with its heart.
    QCoro::Task<bool> adding = favorites->toggleMovie(movie(12, "Ronin", 1));
    // No request has to be answered for this: the favourite reaches the grid and the heart set
    // once queued work has run.
    m_clock->runPending();
    QCOMPARE(titlesOf(screen.grid()->model()->items()), QStringList{"Ronin"});
    QVERIFY(screen.grid()->favoriteIds()->contains(12));

    // A watch record shows once the player has invalidated the history.
    emit screen.nav()->selectionRequested(MovieScreenTraits::recentCategoryId);
    QCOMPARE(screen.grid()->model()->rowCount(), 0);
    RecentMovieWatch watched;
    watched.movieId = 11;
    watched.title = QStringLiteral("Heat");
    history.append(watched);
    // Plays the part of the player. Appending to the list notifies nobody; this call makes the
    // provider read it again.
    m_container->invalidate(recentMoviesProvider);
    m_clock->runPending();
    QCOMPARE(titlesOf(screen.grid()->model()->items()), QStringList{"Heat"});
    // New favourites and history change what a category shows, not the category rows, so the count
    // stays at its first build.
    QCOMPARE(screen.categoryBuilds(), 1);
}

void TestLibraryScreenState::searchShowsResultsAndRestoresTheCategory_data()
{
    QTest::addColumn<QString>("library");
    QTest::newRow("movies") << "movies";
    QTest::newRow("series") << "series";
}

// Goes through the search life cycle: the keyboard is cancelled, accepted without searching, then
// accepted with a search, and finally search mode is closed.
template <typename Screen>
void TestLibraryScreenState::runSearch(const QString &query, const QString &found)
{
    using Traits = typename Screen::LibraryTraits;
    Screen screen(*m_container);
    settle(*m_repo, *m_clock, Answers{});
    // Starts from a virtual category, so the restore at the end is tested with a choice other than
    // the default server category.
    emit screen.nav()->selectionRequested(Traits::favoritesCategoryId);
    // The keyboard opens only in search mode, and once.
    QVERIFY(!screen.beginSearchKeyboard());
    screen.toggleSearch();
    QCOMPARE(screen.interactionMode(), int(LibraryInteractionMode::Search));
    QVERIFY(screen.beginSearchKeyboard());
    QVERIFY(!screen.beginSearchKeyboard());
    // Cancelled: the text stays in the box, nothing is searched.
    screen.searchKeyboardClosed(false, QString(), false);
    QVERIFY(screen.searchText().isEmpty());
    QVERIFY(screen.beginSearchKeyboard());
    // The last argument false stores the text without searching: the box holds "roninx", deleting
    // one character leaves "ronin", and the active query stays empty.
    screen.searchKeyboardClosed(true, query + QStringLiteral("x"), false);
    screen.removeLastSearchCharacter();
    QCOMPARE(screen.searchText(), query);
    QVERIFY(screen.activeSearchQuery().isEmpty());
    QVERIFY(screen.beginSearchKeyboard());
    // The last argument true starts the search. The trailing space must be gone from the active
    // query checked below.
    screen.searchKeyboardClosed(true, query + QStringLiteral(" "), true);
    // Moves virtual time on by 2 seconds in steps of 200 ms and answers requests in between, so a
    // delayed search can start and finish without the test depending on its exact delay.
    for (int i = 0; i < 10; ++i) {
        m_clock->advance(std::chrono::milliseconds(200));
        settle(*m_repo, *m_clock, Answers{});
    }
    QCOMPARE(screen.activeSearchQuery(), query);
    QCOMPARE(screen.selectedCategoryId(), Traits::allCategoryId);
    QVERIFY(screen.showsSearchResults());
    // The lower-case query finds the capitalised title, so the match ignores case.
    QCOMPARE(titlesOf(screen.grid()->model()->items()), QStringList{found});
    // Closing restores the category shown before.
    screen.toggleSearch();
    // Leaving search may queue work, so it is allowed to finish before the restored category is
    // checked.
    settle(*m_repo, *m_clock, Answers{});
    QCOMPARE(screen.interactionMode(), int(LibraryInteractionMode::None));
    QCOMPARE(screen.selectedCategoryId(), Traits::favoritesCategoryId);
    QVERIFY(!screen.showsSearchResults());
    QVERIFY(screen.searchText().isEmpty());
}

void TestLibraryScreenState::searchShowsResultsAndRestoresTheCategory()
{
    QFETCH(QString, library);
    if (library == QLatin1String("movies"))
        runSearch<MoviesScreenState>(QStringLiteral("ronin"), QStringLiteral("Ronin"));
    else
        runSearch<SeriesScreenState>(QStringLiteral("fargo"), QStringLiteral("Fargo"));
}

// Covers the three ways to leave the filters: applied with nothing chosen, applied with a real
// choice, and cancelled.
void TestLibraryScreenState::filtersNarrowTheGridFromAll()
{
    MoviesScreenState screen(*m_container);
    settle(*m_repo, *m_clock, Answers{});
    emit screen.nav()->selectionRequested(1);
    settle(*m_repo, *m_clock, Answers{});
    screen.openFilters();
    m_clock->runPending();
    QCOMPARE(screen.interactionMode(), int(LibraryInteractionMode::Filters));
    QVERIFY(screen.filterOptionsReady());
    // Nothing chosen: the category stays, the mode ends.
    screen.closeFilters(true, QString(), QString(), QString(), 0);
    QCOMPARE(screen.interactionMode(), int(LibraryInteractionMode::None));
    QCOMPARE(screen.selectedCategoryId(), 1);
    // A real choice shows All, narrowed; nothing passes here.
    screen.openFilters();
    screen.closeFilters(true, QString(), QString(), QStringLiteral("2099"), 0);
    m_clock->runPending();
    // Work may wait on Qt's event queue as well as on the virtual clock, so both are run before
    // the result is read.
    QCoreApplication::processEvents();
    QVERIFY(screen.filtersActive());
    QCOMPARE(screen.selectedCategoryId(), MovieScreenTraits::allCategoryId);
    QCOMPARE(screen.grid()->model()->items().size(), 0);
    QCOMPARE(screen.grid()->emptyMessage(), QStringLiteral("No movies match selected filters."));
    // Cancelling keeps the selection; choosing a category clears it.
    screen.openFilters();
    screen.closeFilters(false, QString(), QString(), QString(), 0);
    QVERIFY(screen.filtersActive());
    // The mode stays at Filters after the cancel because a filter is still active; with none
    // active, the earlier close went back to None.
    QCOMPARE(screen.interactionMode(), int(LibraryInteractionMode::Filters));
    // All is already the selected category, yet choosing it again must drop the filter and bring
    // back all three titles.
    emit screen.nav()->selectionRequested(MovieScreenTraits::allCategoryId);
    QVERIFY(!screen.filtersActive());
    QCOMPARE(screen.grid()->model()->items().size(), everyMovie().size());
}

namespace {

// The open detail requests in the order the repository reports them; the enrichment test reads
// each group's size and first id from it.
QStringList pendingDetails(const FakeCatalogueRepository &repo)
{
    QStringList out;
    for (const QString &name : repo.pending())
        if (name.startsWith(QLatin1String("movie detail ")))
            out.append(name);
    return out;
}

// Runs the clock and Qt's events a few times but, unlike settle(), answers nothing, so open
// requests stay visible to the test.
void turn(VirtualClock &clock)
{
    for (int i = 0; i < 5; ++i) {
        clock.runPending();
        QCoreApplication::processEvents();
    }
}

} // namespace

void TestLibraryScreenState::filterMenuEnrichesMissingGenresInGroupsOfEight()
{
    // 300 titles; only the first ten carry a genre of their own.
    QList<MovieItem> many;
    for (int i = 1; i <= 300; ++i) {
        MovieItem m = movie(i, QStringLiteral("Title %1").arg(i), 1);
        if (i <= 10)
            m.genre = QStringLiteral("Drama");
        many.append(m);
    }
    MoviesScreenState screen(*m_container);
    // settle() would answer with the small catalogue, so this loop serves the 300 titles instead,
    // for the complete list and for each category alike. The category check comes first so that it
    // wins for a name that fits both tests.
    for (int round = 0; round < 30; ++round) {
        m_clock->runPending();
        for (const QString &name : m_repo->pending()) {
            if (name.endsWith(QLatin1String("categories")))
                m_repo->categories(name).resolve(kScreenCategories);
            else if (name.startsWith(QLatin1String("movies")))
                m_repo->movies(name).resolve(many);
        }
    }
    emit screen.nav()->selectionRequested(MovieScreenTraits::allCategoryId);
    turn(*m_clock);
    screen.openFilters();
    turn(*m_clock);
    LibraryFilterMenuState *menu = screen.filterMenu();
    QVERIFY(menu);
    // The menu is ready although details are still being fetched; enrichment must not block it.
    QCOMPARE(menu->status(), int(LibraryFilterMenuState::Ready));
    // The ten Drama titles give a single entry, placed after the fixed "All genres".
    QCOMPARE(menu->genreItems(), QStringList({QStringLiteral("All genres"), QStringLiteral("Drama")}));
    QVERIFY(menu->enriching());
    // Eight at a time, the next group once the whole group has answered; odd ids gain "Horror",
    // even ids fail. At most 200 titles per opening.
    int answered = 0;
    for (QStringList group = pendingDetails(*m_repo); !group.isEmpty(); group = pendingDetails(*m_repo)) {
        // Groups have 8 requests while fewer than 192 are answered; after that the rest up to 200
        // is expected, which at 192 is 8 again. That makes 25 full groups.
        QCOMPARE(group.size(), answered < 200 - 8 ? 8 : 200 - answered);
        for (const QString &name : group) {
            // The id is the third word: "movie detail 211" gives 211.
            const qint64 id = name.section(u' ', 2).toLongLong();
            if (id % 2) {
                MovieItem detail = movie(id, QStringLiteral("Title %1").arg(id));
                detail.genre = QStringLiteral("Horror");
                m_repo->movieDetail(name).resolve(detail);
            } else {
                // A failed detail still counts as answered; the next group must come even though
                // half of this one failed.
                m_repo->movieDetail(name).reject(NetworkException());
            }
            ++answered;
        }
        turn(*m_clock);
        // Stops the test if requests go beyond the limit; otherwise the loop could go on through
        // the remaining titles.
        QVERIFY(answered <= 200);
    }
    QCOMPARE(answered, 200);
    QCOMPARE(screen.enrichmentRequests(), 200);
    // The open menu shows the genres that came.
    QVERIFY(!menu->enriching());
    QCOMPARE(menu->genreItems(),
             QStringList({QStringLiteral("All genres"), QStringLiteral("Drama"), QStringLiteral("Horror")}));
    // Index 2 is "Horror", after "All genres" at 0 and "Drama" at 1.
    menu->chooseGenre(2);
    menu->chooseRating(2);
    // An index the menu does not accept must leave the earlier choice of 2 in place.
    menu->chooseRating(7);
    QCOMPARE(menu->ratingIndex(), 2);
    // Puts the rating back to its first entry, so the count below comes from the genre alone.
    menu->chooseRating(0);
    // True applies the choices. The screen drops the menu afterwards, so the old pointer is not
    // used again; the next opening asks for filterMenu() anew.
    screen.closeFilterMenu(true);
    turn(*m_clock);
    QVERIFY(!screen.filterMenu());
    QCOMPARE(screen.appliedGenre(), QStringLiteral("Horror"));
    // The ids 11 to 210 were asked for, and the 100 odd ones among them gained Horror.
    QCOMPARE(screen.grid()->model()->items().size(), 100);

    // The next opening asks only for titles not tried yet (ids 211 to 300); closing the menu
    // stops it after the group in flight.
    screen.openFilters();
    turn(*m_clock);
    // The new menu starts from the applied genre rather than from "All genres".
    QCOMPARE(screen.filterMenu()->genreIndex(), 2);
    const QStringList group = pendingDetails(*m_repo);
    QCOMPARE(group.size(), 8);
    // Ids whose request failed count as tried as well, so the next group begins after 210 and not
    // with the failed id 12.
    QCOMPARE(group.first(), QStringLiteral("movie detail 211"));
    screen.closeFilterMenu(false);
    // The answers arrive after the menu has closed; they must start no further group.
    for (const QString &name : group)
        m_repo->movieDetail(name).reject(NetworkException());
    turn(*m_clock);
    QVERIFY(pendingDetails(*m_repo).isEmpty());
    // 200 from the first opening plus the 8 that were in flight when the menu closed.
    QCOMPARE(screen.enrichmentRequests(), 208);
    QCOMPARE(screen.appliedGenre(), QStringLiteral("Horror"));
}

void TestLibraryScreenState::filterMenuFailureOffersRetry()
{
    SeriesScreenState screen(*m_container);
    // The complete series list fails while the categories load, so the menu opens on a working
    // screen but has no titles to build its options from.
    settle(*m_repo, *m_clock, Answers{false, true});
    screen.openFilters();
    turn(*m_clock);
    LibraryFilterMenuState *menu = screen.filterMenu();
    QVERIFY(menu);
    QCOMPARE(menu->status(), int(LibraryFilterMenuState::Failed));
    QVERIFY(!menu->applyEnabled());
    QVERIFY(!menu->errorMessage().isEmpty());
    // The same menu object goes from Failed through Loading to Ready, so a view holding it need
    // not fetch a new one.
    menu->retry();
    QCOMPARE(menu->status(), int(LibraryFilterMenuState::Loading));
    QVERIFY(!menu->applyEnabled());
    // Answers the repeated request; turn() then runs what is still queued before the status is
    // read.
    settle(*m_repo, *m_clock, Answers{});
    turn(*m_clock);
    QCOMPARE(menu->status(), int(LibraryFilterMenuState::Ready));
    QVERIFY(menu->applyEnabled());
    // Cancelled: nothing applied, the mode ends.
    screen.closeFilterMenu(false);
    QVERIFY(!screen.filtersActive());
    QCOMPARE(screen.interactionMode(), int(LibraryInteractionMode::None));
}

// Each pair of rows sits on both sides of a limit: 639 and 640 for two fields per line, 949 and
// 950 for four.
void TestLibraryScreenState::filterBarFieldWidths_data()
{
    QTest::addColumn<double>("available");
    QTest::addColumn<double>("field");
    QTest::newRow("phone: one per line") << 380.0 << 380.0;
    QTest::newRow("just under two by two") << 639.0 << 639.0;
    // Two fields with one gap of 10: (640 - 10) / 2 = 315. The next row follows the same rule:
    // (949 - 10) / 2 = 469.5.
    QTest::newRow("two by two") << 640.0 << 315.0;
    QTest::newRow("just under one row") << 949.0 << 469.5;
    // Four fields with three gaps of 10: (950 - 30) / 4 = 230.
    QTest::newRow("one row of four") << 950.0 << 230.0;
}

void TestLibraryScreenState::filterBarFieldWidths()
{
    QFETCH(double, available);
    QFETCH(double, field);
    // QCOMPARE compares doubles with a small relative tolerance, so rounding in the division does
    // not fail a row.
    QCOMPARE(LibraryFilterMenuState::barFieldWidth(available), field);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below it.
QTEST_MAIN(TestLibraryScreenState)
#include "tst_library_screen_state.moc"
