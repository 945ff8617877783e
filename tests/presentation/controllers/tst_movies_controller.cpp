/*
 * Drives the movie library's controller, complete-list provider, search cache and merge rules
 * against a fake repository and a virtual clock, so that the test decides when a reply arrives and
 * when time passes. Requests wait in the fake under names such as "movies cat=1" until a test
 * resolves or rejects them, and the tests then compare the controller's published state with
 * literal text and titles. Container, repository and clock are rebuilt for each run and must be
 * torn down in the reverse order. Several tests begin from a shared sign-in helper that answers
 * the initial load, and the order of those replies matters because the controller asks for more as
 * they come in.
 */
#include "core/errors/app_exception.h"
#include "library_fakes.h"
#include "platform/async/clock.h"
#include "presentation/controllers/library_providers.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {
using Movies = QList<MovieItem>;
using Categories = QList<MediaCategory>;

// Flattens ids, names and order into one string, so a single comparison covers all three and a
// failure prints readably: {1, "Action"}, {2, "Drama"} becomes "1:Action, 2:Drama". An empty list
// gives an empty string.
QString categoryText(const Categories &categories)
{
    QStringList parts;
    for (const MediaCategory &c : categories)
        parts << QStringLiteral("%1:%2").arg(c.id).arg(c.name);
    return parts.join(u", ");
}

// A null exception pointer means no error and gives a null string; otherwise the text is the one
// shown to the user, which the tests compare with the exception's own message.
QString movieErrorText(const std::exception_ptr &error) { return error ? userMessageFor(error) : QString(); }

const Categories kCategories{{1, "Action"}, {2, "Drama"}};
// Exactly kAction followed by kDrama. "Matrix" occurs once in each category, which lets the search
// tests tell a match inside the selected category from one that needs the whole catalogue.
const Movies kEvery{movie(11, "The Matrix", 1), movie(12, "Heat", 1), movie(21, "Amelie", 2),
                    movie(22, "Matrix Reloaded", 2)};
const Movies kAction{movie(11, "The Matrix", 1), movie(12, "Heat", 1)};
const Movies kDrama{movie(21, "Amelie", 2), movie(22, "Matrix Reloaded", 2)};
} // namespace

// A slot whose name ends in _data fills the table for the slot of the same name without the
// suffix, which then runs once per row. Renaming one of the pair without the other breaks the
// link.
class TestMoviesController : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each test function and around each data row, so no row
    // sees requests, timers or cached answers left by another.
    void init();
    void cleanup();
    void loggedOutIsEmpty();
    void loadsCategoriesAndFirstCategory_data();
    void loadsCategoriesAndFirstCategory();
    void earlyFirstCategoryShowsBeforeEveryTitle_data();
    void earlyFirstCategoryShowsBeforeEveryTitle();
    void selectionPublishesOnlyTheNewest();
    void failedSelectionKeepsThePreviousOne();
    void searchAnswersAtOnceFromTheCompleteCatalogue();
    void searchShowsCategoryMatchesThenCatalogueMatches();
    void searchFallsBackToTheServerAndCachesEmptyReplies();
    void typingWithinTheDebounceRestartsIt();
    void staleSearchPublishesNothing();
    void failedSearchPublishesTheError();
    void searchCacheKeepsTheNewest32Queries();
    void searchCacheIsBoundedByTitles();
    void screensCancelAPendingSearch();
    void accountChangeEmptiesTheCaches();
    void completeListFetchesPerCategoryInBatchesOfFive();
    void completeListMergesDuplicates();
    void mergeRules_data();
    void mergeRules();

private:
    // Signs in, builds the controller and answers its load; the complete-list fill that follows
    // stays pending unless `holdCatalogue`.
    MoviesController *loadDefault(bool holdCatalogue);

    // Declared before what depends on it, so that even implicit destruction, which runs in reverse
    // order, removes the container first and the clock last.
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<ClockOverride> m_useClock;
    std::shared_ptr<FakeCatalogueRepository> m_repo;
    std::unique_ptr<ProviderContainer> m_container;
};

void TestMoviesController::init()
{
    // The clock is replaced before the container exists, so code that starts timers while a
    // provider is being built already gets the virtual one.
    m_clock = std::make_unique<VirtualClock>();
    m_useClock = std::make_unique<ClockOverride>(*m_clock);
    m_repo = std::make_shared<FakeCatalogueRepository>();
    m_container = std::make_unique<ProviderContainer>();
    // Has to come before the first provider is read, since a controller is built on first access
    // and sends its requests at once.
    useFakeCatalogue(*m_container, m_repo);
}

void TestMoviesController::cleanup()
{
    // The container goes first because its controllers still use the repository and the clock. The
    // override holds a reference to the clock and therefore has to go before it.
    m_container.reset();
    m_repo.reset();
    m_useClock.reset();
    m_clock.reset();
}

// Plays the whole load in order: sign in, build the controller, then answer the categories, every
// title and the first category's titles. On return category 1 is selected and shows kAction. With
// holdCatalogue false one "movies" request is still open, which tests that count requests have to
// allow for.
MoviesController *TestMoviesController::loadDefault(bool holdCatalogue)
{
    // The account is set before the controller is first read; otherwise it would be built signed
    // out and send no requests to answer.
    m_container->set(testAccountProvider, QStringLiteral("alice"));
    MoviesController *controller = m_container->notifier(moviesControllerProvider);
    m_repo->categories("movie-categories").resolve(kCategories);
    m_repo->movies("movies").resolve(kEvery);
    m_repo->movies("movies cat=1").resolve(kAction);
    if (holdCatalogue) {
        // The same request name a second time: the first reply served the load, this one serves
        // the separate fill of the complete list, which then needs the categories as well.
        m_repo->movies("movies").resolve(kEvery);
        m_repo->categories("movie-categories").resolve(kCategories);
        m_clock->runPending();
        // Only a warning, because QVERIFY returns without a value on failure and so cannot be used
        // in a function that returns a pointer. The calling test carries on and fails at its own
        // checks.
        if (!controller->holdsCompleteCatalogue())
            qWarning("catalogue not held");
    }
    return controller;
}

void TestMoviesController::loggedOutIsEmpty()
{
    MoviesController *controller = m_container->notifier(moviesControllerProvider);
    m_clock->runPending();
    // The value is a pointer that may be null while nothing has been published, hence the null
    // check before its members are read.
    const MoviesViewState *state = controller->state().value();
    QVERIFY(state && !controller->state().isLoading());
    QVERIFY(state->categories.isEmpty() && !state->selectedCategoryId && state->movies.isEmpty());
    QVERIFY(!state->isSearching && !state->isSearchLoading);
    // The complete list is already available and empty when signed out; the next check shows that
    // neither it nor the controller asked the repository for anything.
    QCOMPARE(m_container->read(allMoviesProvider).value()->size(), 0);
    QVERIFY(m_repo->requests().isEmpty());
}

void TestMoviesController::loadsCategoriesAndFirstCategory_data()
{
    QTest::addColumn<Categories>("server");
    QTest::addColumn<bool>("everyFails");
    QTest::addColumn<Movies>("every");
    QTest::addColumn<QString>("expectedCategories");
    // Category 3 has no titles and disappears, 2 takes the name "Dramas" carried by its title, and
    // 7, unknown to the server, is added under a made-up name, "Category 7". Server order is kept
    // and additions follow.
    QTest::newRow("titles reconcile the categories")
        << Categories{{1, "Action"}, {2, "Drama"}, {3, "Empty"}} << false
        << Movies{movie(21, "Amelie", 2, "Dramas"), movie(11, "Heat", 1), movie(70, "X", 7)}
        << "1:Action, 2:Dramas, 7:Category 7";
    // Without the titles there is nothing to reconcile against, so the server's categories stand
    // as they are and the load still succeeds.
    QTest::newRow("every-movie failure keeps the server list")
        << kCategories << true << Movies{} << "1:Action, 2:Drama";
    // The categories are built from the titles alone: 4 has a name on its title, 5 does not and
    // gets the made-up one.
    QTest::newRow("no server categories, ids carried")
        << Categories{} << false << Movies{movie(1, "A", 4, "Kids"), movie(2, "B", 5)} << "4:Kids, 5:Category 5";
}

void TestMoviesController::loadsCategoriesAndFirstCategory()
{
    QFETCH(Categories, server);
    QFETCH(bool, everyFails);
    QFETCH(Movies, every);
    QFETCH(QString, expectedCategories);
    m_container->set(testAccountProvider, QStringLiteral("alice"));
    MoviesController *controller = m_container->notifier(moviesControllerProvider);
    // Both requests are out before either is answered, so the load does not wait for the
    // categories before asking for every title.
    QCOMPARE(m_repo->pending(), (QStringList{"movie-categories", "movies"}));
    m_repo->categories("movie-categories").resolve(server);
    if (everyFails)
        m_repo->movies("movies").reject(NetworkException());
    else
        m_repo->movies("movies").resolve(every);
    // Two replies are not enough: the titles of the selected category come from a request of their
    // own, which is still open.
    QVERIFY(controller->state().isLoading());
    // Reads the category id out of the newest request instead of assuming it, since it differs by
    // row: "movies cat=4" splits at the equals sign and gives 4 in the row without server
    // categories.
    const qint64 first =
        controller->state().isLoading() ? m_repo->pending().constLast().section('=', 1).toLongLong() : 0;
    // "Five" occurs in none of the complete lists, so seeing it later proves that the shown titles
    // came from the category request and were not filtered from every title.
    m_repo->movies(QStringLiteral("movies cat=%1").arg(first)).resolve(Movies{movie(5, "Five", first)});
    const MoviesViewState *state = controller->state().value();
    QVERIFY(state && !controller->state().isLoading() && !controller->state().hasError());
    QCOMPARE(categoryText(state->categories), expectedCategories);
    QCOMPARE(state->selectedCategoryId, std::optional<qint64>(state->categories.first().id));
    QCOMPARE(titlesOf(state->movies), QStringList{"Five"});
    // The complete list is filled on the side.
    QVERIFY(m_repo->pending().contains("movies"));
}

// The server's first category answers while the complete list is still coming: it is shown at
// once over the server's categories, and every title then reconciles them.
void TestMoviesController::earlyFirstCategoryShowsBeforeEveryTitle_data()
{
    QTest::addColumn<Categories>("server");
    QTest::addColumn<Movies>("every");
    // 0: nobody moves; otherwise the category chosen while the complete list was coming.
    QTest::addColumn<qint64>("chosen");
    QTest::addColumn<QString>("expectedCategories");
    QTest::addColumn<qint64>("expectedSelection");
    QTest::newRow("same categories") << kCategories << kEvery << qint64(0) << "1:Action, 2:Drama" << qint64(1);
    // Category 3 is dropped and 2 renamed, but the early category 1 survives, so its titles stay
    // and no further category request is needed.
    QTest::newRow("renamed and dropped")
        << Categories{{1, "Action"}, {2, "Drama"}, {3, "Empty"}}
        << Movies{movie(11, "Heat", 1), movie(21, "Amelie", 2, "Dramas")} << qint64(0) << "1:Action, 2:Dramas"
        << qint64(1);
    QTest::newRow("choice kept") << kCategories << kEvery << qint64(2) << "1:Action, 2:Drama" << qint64(2);
    QTest::newRow("choice kept, categories reconciled")
        << Categories{{1, "Action"}, {2, "Drama"}, {3, "Empty"}} << kEvery << qint64(2) << "1:Action, 2:Drama"
        << qint64(2);
    // The early category 3 has no titles in the complete list and vanishes, so the selection has
    // to move to 1, the first one left.
    QTest::newRow("early first dropped") << Categories{{3, "Empty"}, {1, "Action"}} << kAction << qint64(0)
                                         << "1:Action" << qint64(1);
}

void TestMoviesController::earlyFirstCategoryShowsBeforeEveryTitle()
{
    QFETCH(Categories, server);
    QFETCH(Movies, every);
    QFETCH(qint64, chosen);
    QFETCH(QString, expectedCategories);
    QFETCH(qint64, expectedSelection);
    m_container->set(testAccountProvider, QStringLiteral("alice"));
    MoviesController *controller = m_container->notifier(moviesControllerProvider);
    m_repo->categories("movie-categories").resolve(server);
    const qint64 early = server.first().id;
    // As soon as the categories are known the first one's titles are requested, while the request
    // for every title is still open.
    QCOMPARE(m_repo->pending(), (QStringList{"movies", QStringLiteral("movies cat=%1").arg(early)}));
    const Movies earlyTitles{movie(5, "Five", early)};
    m_repo->movies(QStringLiteral("movies cat=%1").arg(early)).resolve(earlyTitles);
    const MoviesViewState *state = controller->state().value();
    QVERIFY(state && !controller->state().isLoading());
    QCOMPARE(categoryText(state->categories), categoryText(server));
    QCOMPARE(state->selectedCategoryId, std::optional<qint64>(early));
    QCOMPARE(titlesOf(state->movies), QStringList{"Five"});
    // Keeps the address of the list's data. QList shares its buffer between copies, so an equal
    // address later means the very same list was kept and not an equal one rebuilt.
    const void *shownCategories = state->categories.constData();
    // The choice is made and answered before the complete list arrives, so the reconciling that
    // follows must not move the selection back to the first category.
    if (chosen) {
        controller->selectCategory(chosen);
        m_repo->movies(QStringLiteral("movies cat=%1").arg(chosen)).resolve(kDrama);
    }

    m_repo->movies("movies").resolve(every);
    if (expectedSelection != early && !chosen) {
        // The reconciled first category is asked for, as without the early answer; the early
        // one shows meanwhile.
        QCOMPARE(controller->state().value()->selectedCategoryId, std::optional<qint64>(early));
        m_repo->movies(QStringLiteral("movies cat=%1").arg(expectedSelection)).resolve(kAction);
    }
    // The state is fetched again because replies since the last read have published new ones.
    state = controller->state().value();
    QVERIFY(state && !controller->state().isLoading() && !controller->state().hasError());
    QCOMPARE(categoryText(state->categories), expectedCategories);
    QCOMPARE(state->selectedCategoryId, std::optional<qint64>(expectedSelection));
    // Three possible sources: a chosen category shows kDrama, a surviving early category keeps
    // "Five", and a replaced one shows kAction from the second request.
    const Movies expectedTitles = chosen ? kDrama : expectedSelection == early ? earlyTitles : kAction;
    QCOMPARE(titlesOf(state->movies), titlesOf(expectedTitles));
    // Unchanged categories stay the list the views already show.
    if (expectedCategories == categoryText(server))
        QCOMPARE(state->categories.constData(), shownCategories);
    // Nothing is left open for the selected category, so titles that had already been received
    // were not requested a second time.
    QCOMPARE(m_repo->pendingCount(QStringLiteral("movies cat=%1").arg(expectedSelection)), 0);
}

// Two selections overlap and their replies come in both orders. In either case only the later
// selection may publish titles or end the loading state.
void TestMoviesController::selectionPublishesOnlyTheNewest()
{
    MoviesController *controller = loadDefault(true);
    controller->selectCategory(2);
    QVERIFY(controller->state().isLoading());
    // The selected id changes at once, before the titles arrive, so the views can mark the choice
    // while loading.
    QCOMPARE(controller->state().value()->selectedCategoryId, std::optional<qint64>(2));
    controller->selectCategory(1);
    // The newer selection answers first, the older one last: the older one is dropped.
    m_repo->movies("movies cat=1").resolve(Movies{movie(13, "Ronin", 1)});
    QCOMPARE(titlesOf(controller->state().value()->movies), QStringList{"Ronin"});
    m_repo->movies("movies cat=2").resolve(kDrama);
    QVERIFY(!controller->state().isLoading());
    QCOMPARE(controller->state().value()->selectedCategoryId, std::optional<qint64>(1));
    QCOMPARE(titlesOf(controller->state().value()->movies), QStringList{"Ronin"});

    // An older selection finishing first publishes nothing either.
    controller->selectCategory(2);
    controller->selectCategory(1);
    m_repo->movies("movies cat=2").resolve(kDrama);
    // Category 2's late reply neither publishes nor ends the loading, which belongs to the newer
    // request for category 1.
    QVERIFY(controller->state().isLoading());
    QCOMPARE(controller->state().value()->selectedCategoryId, std::optional<qint64>(1));
    m_repo->movies("movies cat=1").resolve(kAction);
    QCOMPARE(titlesOf(controller->state().value()->movies), titlesOf(kAction));
}

void TestMoviesController::failedSelectionKeepsThePreviousOne()
{
    MoviesController *controller = loadDefault(true);
    // The catalogue is held, so this search is answered at once. It is here to show that choosing
    // a category ends a search.
    controller->search("heat");
    QVERIFY(controller->state().value()->isSearching);
    controller->selectCategory(2);
    QVERIFY(!controller->state().value()->isSearching);
    m_repo->movies("movies cat=2").reject(TimeoutException());
    // The error comes together with a value: the id, already moved to 2, goes back to 1 and its
    // titles are still there to show.
    QVERIFY(controller->state().hasError());
    QCOMPARE(movieErrorText(controller->state().error()), TimeoutException().message());
    QCOMPARE(controller->state().value()->selectedCategoryId, std::optional<qint64>(1));
    QCOMPARE(titlesOf(controller->state().value()->movies), titlesOf(kAction));
}

void TestMoviesController::searchAnswersAtOnceFromTheCompleteCatalogue()
{
    MoviesController *controller = loadDefault(true);
    QVERIFY(controller->holdsCompleteCatalogue());
    // Taken after the load, so the later comparison counts only what the search itself sends.
    const int requestsBefore = int(m_repo->requests().size());
    // Surrounding blanks and letter case do not matter: "  MATRIX " finds both titles, in
    // catalogue order.
    controller->search("  MATRIX ");
    const MoviesViewState *state = controller->state().value();
    QVERIFY(state->isSearching && !state->isSearchLoading);
    QCOMPARE(titlesOf(state->searchResults), (QStringList{"The Matrix", "Matrix Reloaded"}));
    QCOMPARE(m_clock->pendingTimers(), 0);
    QCOMPARE(int(m_repo->requests().size()), requestsBefore);
    // A blank query ends the search.
    controller->search("   ");
    QVERIFY(!controller->state().value()->isSearching);
    QVERIFY(controller->state().value()->searchResults.isEmpty());
}

void TestMoviesController::searchShowsCategoryMatchesThenCatalogueMatches()
{
    MoviesController *controller = loadDefault(false);
    QVERIFY(!controller->holdsCompleteCatalogue());
    controller->search("matrix");
    // The selected category's matches at once, final ones still to come.
    QVERIFY(controller->state().value()->isSearchLoading);
    QCOMPARE(titlesOf(controller->state().value()->searchResults), QStringList{"The Matrix"});
    // The search waits 180 ms before it goes further. One millisecond short of that nothing new
    // has been requested; the next step of 1 ms completes the wait.
    m_clock->advance(179ms);
    QCOMPARE(m_repo->pendingCount("movies"), 1); // only the fill started by the load
    m_clock->advance(1ms);
    m_repo->movies("movies").resolve(kEvery);
    m_repo->categories("movie-categories").resolve(kCategories);
    m_clock->runPending();
    const MoviesViewState *state = controller->state().value();
    QVERIFY(state->isSearching && !state->isSearchLoading);
    // "The Matrix" from the selected category keeps its place in front and "Matrix Reloaded" from
    // category 2 joins behind it, without a duplicate of the first.
    QCOMPARE(titlesOf(state->searchResults), (QStringList{"The Matrix", "Matrix Reloaded"}));
    QVERIFY(controller->holdsCompleteCatalogue());
}

void TestMoviesController::screensCancelAPendingSearch()
{
    MoviesController *controller = loadDefault(true);
    // No title in the held catalogue matches, so the search needs the server and sits in its 180
    // ms wait when it is cancelled.
    controller->search(" Zorro ");
    QVERIFY(controller->state().value()->isSearchLoading);
    // A screen's route hook, category choice or reload calls it (QML reaches it too).
    QVERIFY(QMetaObject::invokeMethod(controller, "cancelPendingSearch"));
    const int requestsBefore = int(m_repo->requests().size());
    // Far beyond the 180 ms wait, so a timer that had survived the cancelling would have sent its
    // request by now.
    m_clock->advance(1s);
    QCOMPARE(int(m_repo->requests().size()), requestsBefore);
    QCOMPARE(m_repo->pendingCount("movies search=Zorro"), 0);
}

void TestMoviesController::searchFallsBackToTheServerAndCachesEmptyReplies()
{
    MoviesController *controller = loadDefault(true);
    controller->search(" Zorro ");
    QVERIFY(controller->state().value()->isSearchLoading);
    QVERIFY(controller->state().value()->searchResults.isEmpty());
    m_clock->advance(180ms);
    // The server search gets the text as typed; its reply is filtered and de-duplicated.
    m_repo->movies("movies search=Zorro")
        .resolve(Movies{movie(5, "Zorro"), movie(5, "zorro returns"), movie(6, "Other")});
    QCOMPARE(titlesOf(controller->state().value()->searchResults), QStringList{"Zorro"});
    QVERIFY(!controller->state().value()->isSearchLoading);

    controller->search("nothing");
    m_clock->advance(180ms);
    m_repo->movies("movies search=nothing").resolve(Movies{});
    QVERIFY(controller->state().value()->searchResults.isEmpty());
    QVERIFY(!controller->state().value()->isSearchLoading);
    // Both answers are cached: no timer, no request.
    const int requestsBefore = int(m_repo->requests().size());
    // Cached queries are found regardless of case, and an empty answer counts as an answer:
    // "NOTHING" finds the empty reply to "nothing" without asking again.
    controller->search("NOTHING");
    QVERIFY(!controller->state().value()->isSearchLoading);
    controller->search("zorro");
    QCOMPARE(titlesOf(controller->state().value()->searchResults), QStringList{"Zorro"});
    QCOMPARE(m_clock->pendingTimers(), 0);
    QCOMPARE(int(m_repo->requests().size()), requestsBefore);
}

void TestMoviesController::typingWithinTheDebounceRestartsIt()
{
    MoviesController *controller = loadDefault(true);
    controller->search("zo");
    m_clock->advance(100ms);
    controller->search("zor");
    // 279 ms have passed since "zo" but only 179 since "zor", so an unrestarted timer would
    // already have fired. At 280 ms a single request goes out, for the newer text.
    m_clock->advance(179ms);
    QVERIFY(m_repo->pending().isEmpty());
    m_clock->advance(1ms);
    QCOMPARE(m_repo->pending(), QStringList{"movies search=zor"});
    m_repo->movies("movies search=zor").resolve(Movies{movie(5, "Zorro")});
    QCOMPARE(titlesOf(controller->state().value()->searchResults), QStringList{"Zorro"});
}

void TestMoviesController::staleSearchPublishesNothing()
{
    MoviesController *controller = loadDefault(true);
    controller->search("zorro");
    m_clock->advance(180ms);
    // The request for "zorro" is already out at this point, so stopping the timer is not enough:
    // its reply has to be recognised as outdated when it arrives.
    controller->search("heat");
    QCOMPARE(titlesOf(controller->state().value()->searchResults), QStringList{"Heat"});
    m_repo->movies("movies search=zorro").resolve(Movies{movie(5, "Zorro")});
    QCOMPARE(titlesOf(controller->state().value()->searchResults), QStringList{"Heat"});
    // Clearing makes a running search stale as well.
    controller->search("zorro2");
    m_clock->advance(180ms);
    controller->clearSearchResults();
    m_repo->movies("movies search=zorro2").resolve(Movies{movie(5, "Zorro2")});
    QVERIFY(!controller->state().value()->isSearching);
    QVERIFY(controller->state().value()->searchResults.isEmpty());
}

void TestMoviesController::failedSearchPublishesTheError()
{
    MoviesController *controller = loadDefault(true);
    controller->search("zorro");
    m_clock->advance(180ms);
    m_repo->movies("movies search=zorro").reject(NetworkException());
    QVERIFY(controller->state().hasError());
    QCOMPARE(movieErrorText(controller->state().error()), NetworkException().message());
    const MoviesViewState *state = controller->state().value();
    // A failed search remains a search, finished and with no results, while the category's titles
    // underneath are untouched.
    QVERIFY(state->isSearching && !state->isSearchLoading && state->searchResults.isEmpty());
    QCOMPARE(titlesOf(state->movies), titlesOf(kAction));
    // Not cached: the same query asks again, and its answer clears the error.
    controller->search("zorro");
    m_clock->advance(180ms);
    m_repo->movies("movies search=zorro").resolve(Movies{movie(5, "Zorro")});
    QVERIFY(!controller->state().hasError());
    QCOMPARE(titlesOf(controller->state().value()->searchResults), QStringList{"Zorro"});
}

// Tests the cache by itself: it holds 32 queries and drops the one unused for longest, where a
// successful find counts as use.
void TestMoviesController::searchCacheKeepsTheNewest32Queries()
{
    SearchResultCache<MovieItem> cache;
    for (int i = 0; i < 32; ++i)
        cache.insert(QString::number(i), Movies{movie(i, QString::number(i))});
    QVERIFY(cache.find("0")); // used again: now the newest
    // The 33rd query. "0" was just looked up, so "1" is the oldest and makes room. An empty result
    // takes up an entry like any other.
    cache.insert("32", Movies{});
    QCOMPARE(cache.size(), 32);
    QVERIFY(cache.find("0"));
    QVERIFY(!cache.find("1"));
    QVERIFY(cache.find("2"));
    // Inserting a known query replaces its result without pushing another one out, so the size
    // stays at 32.
    cache.insert("2", Movies{movie(2, "two")});
    QCOMPARE(cache.size(), 32);
    QCOMPARE(titlesOf(*cache.find("2")), QStringList{"two"});
}

// Broad queries over a large catalogue: the cache the controller keeps holds a bounded number
// of titles over all its queries; the newest stay, a result above the bound is not kept.
void TestMoviesController::searchCacheIsBoundedByTitles()
{
    Movies every;
    every.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        every.append(movie(i + 1, QStringLiteral("Film %1").arg(i), 1));
    SearchResultCache<MovieItem> cache;
    // A single result of 100000 titles is above the budget and is refused outright, leaving the
    // count at 0.
    cache.insert(QStringLiteral("film"), every);
    QVERIFY(!cache.find(QStringLiteral("film")));
    QCOMPARE(cache.titleCount(), 0);
    // 32 results of 3000 titles fit the limit on queries but not the budget. Old ones are dropped
    // until the rest fits, which leaves six, "film 26" to "film 31", with 18000 titles.
    for (int q = 0; q < 32; ++q)
        cache.insert(QStringLiteral("film %1").arg(q), every.mid(q * 3000, 3000));
    QVERIFY(cache.titleCount() <= SearchResultCache<MovieItem>::titleBudget);
    QCOMPARE(cache.titleCount(), 6 * 3000);
    QVERIFY(cache.find(QStringLiteral("film 31")));
    QVERIFY(cache.find(QStringLiteral("film 26")));
    QVERIFY(!cache.find(QStringLiteral("film 25")));
    // Replacing an entry gives its titles back.
    cache.insert(QStringLiteral("film 31"), every.mid(0, 10));
    // "film 31" gives back its 3000 titles and takes 10, so five full results and the small one
    // make 15010. Without the subtraction the count would drift upwards and evict too early.
    QCOMPARE(cache.titleCount(), 5 * 3000 + 10);
    cache.clear();
    QCOMPARE(cache.titleCount(), 0);
}

void TestMoviesController::accountChangeEmptiesTheCaches()
{
    MoviesController *controller = loadDefault(true);
    // Puts an answer for "zorro" into the first account's cache, so that a leftover would show up
    // as "Zorro" after the change.
    controller->search("zorro");
    m_clock->advance(180ms);
    m_repo->movies("movies search=zorro").resolve(Movies{movie(5, "Zorro")});

    m_container->set(testAccountProvider, QStringLiteral("bob"));
    // The rebuild after an account change is deferred, so it has to be run before the new requests
    // can be answered. The same controller pointer stays in use throughout.
    m_clock->runPending();
    QVERIFY(controller->state().isLoading());
    QVERIFY(!controller->holdsCompleteCatalogue());
    m_repo->categories("movie-categories").resolve(Categories{{9, "Bob's"}});
    m_repo->movies("movies").resolve(Movies{movie(90, "Zorro of Bob", 9)});
    m_repo->movies("movies cat=9").resolve(Movies{movie(90, "Zorro of Bob", 9)});
    QCOMPARE(categoryText(controller->state().value()->categories), "9:Bob's");
    // The other account's cached answer is gone: the query goes out again.
    controller->search("zorro");
    QCOMPARE(titlesOf(controller->state().value()->searchResults), QStringList{"Zorro of Bob"});
    // Still loading because the match comes only from the selected category; a cached answer would
    // have been final at once.
    QVERIFY(controller->state().value()->isSearchLoading);

    // Signing out empties the library.
    m_container->set(testAccountProvider, QString());
    m_clock->runPending();
    QVERIFY(controller->state().value()->categories.isEmpty());
    QVERIFY(!controller->state().value()->isSearching);
}

// When the titles of the complete list carry no category, they are fetched again per category, at
// most five requests at a time, and the results are merged in.
void TestMoviesController::completeListFetchesPerCategoryInBatchesOfFive()
{
    m_container->set(testAccountProvider, QStringLiteral("alice"));
    auto probe = std::make_shared<std::optional<Movies>>();
    // A coroutine that starts at once and stores the list when it is ready. Pointer and result are
    // parameters, not captures, because parameters are kept in the coroutine's frame while
    // captures would die with the temporary lambda. The shared pointer keeps the result alive even
    // if the test returns early.
    [](ProviderContainer *c, std::shared_ptr<std::optional<Movies>> out) -> QCoro::Task<> {
        QCoro::Task<Movies> waiting = c->future(allMoviesProvider);
        out->emplace(co_await waiting);
    }(m_container.get(), probe);
    Categories twelve;
    for (int id = 1; id <= 12; ++id)
        twelve.append({id, QStringLiteral("C%1").arg(id)});
    m_repo->movies("movies").resolve(Movies{movie(1, "unknown"), movie(2, "Two")});
    m_repo->categories("movie-categories").resolve(twelve);
    const QList<int> batches{5, 5, 2};
    int next = 1;
    for (const int size : batches) {
        // The next batch is requested only when the previous one is fully answered, and the failed
        // request for category 3 counts as answered.
        QCOMPARE(int(m_repo->pending().size()), size);
        for (int i = 0; i < size; ++i, ++next) {
            const QString name = QStringLiteral("movies cat=%1").arg(next);
            if (next == 3)
                m_repo->movies(name).reject(NetworkException()); // skipped
            else if (next == 4)
                m_repo->movies(name).resolve(Movies{movie(1, "One", 4), movie(40, "Forty", 4)});
            else
                m_repo->movies(name).resolve(Movies{movie(next * 100, QStringLiteral("M%1").arg(next), next)});
        }
    }
    QVERIFY(probe->has_value());
    const Movies &all = **probe;
    QCOMPARE(titlesOf(all).mid(0, 6), (QStringList{"One", "Two", "M1", "M2", "Forty", "M5"}));
    // Two titles from the first list, "Forty" from category 4, and one from each of the ten
    // categories other than 3 and 4. Movie 1 comes back in category 4 and is merged, so it adds
    // nothing.
    QCOMPARE(all.size(), 2 + 1 + 10);
    // Movie 1 had no category at first and took 4 from the duplicate, along with the better title
    // "One", while keeping its place at the front.
    QCOMPARE(all.first().categoryId, std::optional<qint64>(4));
}

void TestMoviesController::completeListMergesDuplicates()
{
    m_container->set(testAccountProvider, QStringLiteral("alice"));
    auto probe = std::make_shared<std::optional<Movies>>();
    [](ProviderContainer *c, std::shared_ptr<std::optional<Movies>> out) -> QCoro::Task<> {
        QCoro::Task<Movies> waiting = c->future(allMoviesProvider);
        out->emplace(co_await waiting);
    }(m_container.get(), probe);
    // Both carry id 7. The first holds placeholder texts and category 1, the second real texts and
    // category 2, so the result shows which side wins for each field.
    MovieItem weak = movie(7, "unknown", 1);
    weak.description = "No description available.";
    weak.genre = "Drama";
    MovieItem rich = movie(7, "Seven", 2);
    rich.description = "Two detectives.";
    rich.genre = "Crime, Drama";
    m_repo->movies("movies").resolve(Movies{weak, movie(8, "Eight", 2), rich});
    m_repo->categories("movie-categories").resolve(kCategories);
    // The titles already carry categories, so these two replies complete the list and no requests
    // per category follow.
    QVERIFY(probe->has_value());
    const Movies &all = **probe;
    QCOMPARE(titlesOf(all), (QStringList{"Seven", "Eight"}));
    QCOMPARE(all.first().description, QStringLiteral("Two detectives."));
    QCOMPARE(all.first().genre, std::optional<QString>("Crime, Drama"));
    // A category already held is kept over the duplicate's 2, even though the texts were taken
    // from the duplicate.
    QCOMPARE(all.first().categoryId, std::optional<qint64>(1));
}

// In each group of three the columns are the held value, the other value and the expected result.
// Title and plot are plain strings and follow one rule; genre is optional and follows a slightly
// different one.
void TestMoviesController::mergeRules_data()
{
    using Opt = std::optional<QString>;
    QTest::addColumn<QString>("heldTitle");
    QTest::addColumn<QString>("otherTitle");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("heldPlot");
    QTest::addColumn<QString>("otherPlot");
    QTest::addColumn<QString>("plot");
    QTest::addColumn<Opt>("heldGenre");
    QTest::addColumn<Opt>("otherGenre");
    QTest::addColumn<Opt>("genre");
    QTest::newRow("held empty") << ""
                                << "B"
                                << "B"
                                << ""
                                << "Plot"
                                << "Plot" << Opt() << Opt("Drama") << Opt("Drama");
    // With nothing useful on either side a plain string keeps the held value exactly, blanks
    // included, and an optional stays unset.
    QTest::newRow("both empty") << ""
                                << " "
                                << ""
                                << " "
                                << ""
                                << " " << Opt() << Opt() << Opt();
    QTest::newRow("other empty") << "A"
                                 << ""
                                 << "A"
                                 << "Plot"
                                 << " "
                                 << "Plot" << Opt("Drama") << Opt() << Opt("Drama");
    // Placeholders such as "N/A", "null" or "no description" count as weak and give way to a real
    // text, even a short one.
    QTest::newRow("held weak") << "N/A"
                               << "Real"
                               << "Real"
                               << "no description"
                               << "Real"
                               << "Real" << Opt("null") << Opt("Drama") << Opt("Drama");
    // Between two placeholders length decides, whichever side it is on: "unknown" beats the held
    // "-", while the held "n/a" beats "-".
    QTest::newRow("both weak, longer wins") << "-"
                                            << "unknown"
                                            << "unknown"
                                            << "Unknown"
                                            << "No description available."
                                            << "No description available." << Opt("n/a") << Opt("-") << Opt("n/a");
    // This is where the two rules part: a useful held title or plot stays although the other is
    // longer, but for the genre the longer " Crime, Drama " replaces "Drama", blanks and all.
    QTest::newRow("both useful, held kept, longer optional wins")
        << "Short"
        << "Much longer title"
        << "Short"
        << "Held plot"
        << "Longer other plot"
        << "Held plot" << Opt("Drama") << Opt(" Crime, Drama ") << Opt(" Crime, Drama ");
    QTest::newRow("untrimmed value returned as it was") << " A "
                                                        << "B"
                                                        << " A "
                                                        << " Plot "
                                                        << "Other"
                                                        << " Plot " << Opt(" Drama ") << Opt("Drama") << Opt(" Drama ");
    // A held genre of blanks alone is treated as missing, so the result is unset and not a blank
    // string.
    QTest::newRow("blank optional held is none") << "A"
                                                 << "B"
                                                 << "A"
                                                 << "P"
                                                 << ""
                                                 << "P" << Opt("  ") << Opt() << Opt();
}

void TestMoviesController::mergeRules()
{
    using Opt = std::optional<QString>;
    QFETCH(QString, heldTitle);
    QFETCH(QString, otherTitle);
    QFETCH(QString, title);
    QFETCH(QString, heldPlot);
    QFETCH(QString, otherPlot);
    QFETCH(QString, plot);
    QFETCH(Opt, heldGenre);
    QFETCH(Opt, otherGenre);
    QFETCH(Opt, genre);
    MovieItem held = movie(1, heldTitle);
    held.description = heldPlot;
    held.genre = heldGenre;
    // Only this side has a category, so each row also checks that a missing one is filled in from
    // the duplicate.
    MovieItem other = movie(1, otherTitle, 3);
    other.description = otherPlot;
    other.genre = otherGenre;
    const MovieItem merged = movie_merge::mergeMovieItems(held, other);
    QCOMPARE(merged.title, title);
    QCOMPARE(merged.description, plot);
    QCOMPARE(merged.genre, genre);
    QCOMPARE(merged.categoryId, std::optional<qint64>(3));
}

// Runs on a QCoreApplication, so no display is needed. The moc include has to follow the class
// because Q_OBJECT is used in a source file and not in a header.
QTEST_GUILESS_MAIN(TestMoviesController)
#include "tst_movies_controller.moc"
