/*
 * Runs the series controller, the complete series list and the series details in a real provider
 * container, against a fake repository answered by hand and a virtual clock. Setting an account
 * makes the providers send requests; each waits under a text key such as "series cat=7" until the
 * test resolves or rejects it, so the test decides the order of the answers. The state is read
 * right after an answer, with no event loop in between. When the account changes after the
 * providers were read, the clock's pending work is run before the next check.
 */
#include "core/errors/app_exception.h"
#include "library_fakes.h"
#include "platform/async/clock.h"
#include "presentation/controllers/library_providers.h"

#include <QtTest>

namespace {
using SeriesList = QList<SeriesItem>;
using Categories = QList<MediaCategory>;

const Categories kSeriesCategories{{7, "Kids"}, {8, "Crime"}};
const SeriesList kEverySeries{seriesItem(1, "Bluey", "A dog family", 7),
                              seriesItem(2, "The Wire", "Baltimore police", 8),
                              seriesItem(3, "Peppa", "Muddy puddles", 7)};
// The category 7 part of kEverySeries in the same order; both lists have to change together.
const SeriesList kKids{seriesItem(1, "Bluey", "A dog family", 7), seriesItem(3, "Peppa", "Muddy puddles", 7)};

template <typename T>
struct Outcome {
    // Once done is true, one of value and error is set; before that both are empty.
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <typename P>
auto awaitProvider(ProviderContainer *container, P provider)
{
    using T = typename P::Data;
    auto out = std::make_shared<Outcome<T>>();
    // The lambda captures nothing because a coroutine's captures live in the lambda object, which
    // is gone after this statement. Its parameters are copied into the coroutine frame, so they
    // last through the wait, and the shared outcome stays valid whichever side lets go first.
    [](ProviderContainer *c, P p, std::shared_ptr<Outcome<T>> o) -> QCoro::Task<> {
        try {
            QCoro::Task<T> waiting = c->future(p);
            o->value.emplace(co_await waiting);
        } catch (...) {
            o->error = std::current_exception();
        }
        // Set last and on both paths, so a test that sees done can read the result. With an answer
        // at hand the coroutine gets here before awaitProvider returns.
        o->done = true;
    }(container, provider, out);
    return out;
}

QString messageOf(const std::exception_ptr &error)
{
    // The pointer must not be null, as rethrowing a null one is undefined; the callers check it
    // first. The AppException handler comes first, so the types derived from it give the fixed
    // word and other exceptions give their own text.
    try {
        std::rethrow_exception(error);
    } catch (const AppException &) {
        return QStringLiteral("AppException");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}
} // namespace

class TestSeriesController : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void loggedOutIsEmpty();
    void loadsLikeTheMovies();
    void firstSearchFetchesEverySeriesOnce();
    void overlappingSearchesShareOneRequestAndOnlyTheLastPublishes();
    void failedSearchPublishesTheErrorAndRetries();
    void failedSelectionKeepsThePreviousOne();
    void accountChangeRebuildsAndEmptiesTheCache();
    void detailsFollowTheAccount();

private:
    SeriesController *loadDefault();

    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<ClockOverride> m_useClock;
    std::shared_ptr<FakeCatalogueRepository> m_repo;
    std::unique_ptr<ProviderContainer> m_container;
};

void TestSeriesController::init()
{
    // The clock is put in place before the container exists, so what the providers schedule runs
    // in virtual time from the start.
    m_clock = std::make_unique<VirtualClock>();
    m_useClock = std::make_unique<ClockOverride>(*m_clock);
    m_repo = std::make_shared<FakeCatalogueRepository>();
    m_container = std::make_unique<ProviderContainer>();
    useFakeCatalogue(*m_container, m_repo);
}

void TestSeriesController::cleanup()
{
    // The reverse of init(): the container goes while the repository and the clock its providers
    // use are still there, and the override goes before the clock it refers to.
    m_container.reset();
    m_repo.reset();
    m_useClock.reset();
    m_clock.reset();
}

SeriesController *TestSeriesController::loadDefault()
{
    m_container->set(testAccountProvider, QStringLiteral("alice"));
    // Asking for the notifier builds the controller and starts its load. The key with cat=7
    // depends on the categories, so they are answered first.
    SeriesController *controller = m_container->notifier(seriesControllerProvider);
    m_repo->categories("series-categories").resolve(kSeriesCategories);
    m_repo->series("series").resolve(kEverySeries);
    m_repo->series("series cat=7").resolve(kKids);
    return controller;
}

void TestSeriesController::loggedOutIsEmpty()
{
    SeriesController *controller = m_container->notifier(seriesControllerProvider);
    const SeriesViewState *state = controller->state().value();
    QVERIFY(state && state->categories.isEmpty() && !state->selectedCategoryId && !state->isSearching);
    QCOMPARE(m_container->read(allSeriesProvider).value()->size(), 0);
    const auto detail = awaitProvider(m_container.get(), seriesDetailProvider(5));
    QVERIFY(detail->done && detail->error);
    QCOMPARE(messageOf(detail->error), QStringLiteral("You need to log in first."));
    QVERIFY(m_repo->requests().isEmpty());
}

void TestSeriesController::loadsLikeTheMovies()
{
    SeriesController *controller = loadDefault();
    const SeriesViewState *state = controller->state().value();
    QVERIFY(!controller->state().isLoading());
    QCOMPARE(state->categories.size(), 2);
    QCOMPARE(state->selectedCategoryId, std::optional<qint64>(7));
    QCOMPARE(titlesOf(state->series), (QStringList{"Bluey", "Peppa"}));
    // Unlike the movies, the load fetches nothing more.
    QVERIFY(m_repo->pending().isEmpty());
    QVERIFY(!controller->holdsEverySeries());
    // The complete list is the server's list as it is.
    const auto all = awaitProvider(m_container.get(), allSeriesProvider);
    // The same series twice: a size of 2 shows that nothing is merged or dropped.
    m_repo->series("series").resolve(SeriesList{seriesItem(1, "Bluey"), seriesItem(1, "Bluey")});
    QCOMPARE(all->value->size(), 2);
}

void TestSeriesController::firstSearchFetchesEverySeriesOnce()
{
    SeriesController *controller = loadDefault();
    // The query is trimmed and matched without regard to case: "  POLICE " finds the plot
    // "Baltimore police". Until the list arrives the state is searching with no results.
    controller->search("  POLICE ");
    QVERIFY(controller->state().value()->isSearching);
    QVERIFY(controller->state().value()->searchResults.isEmpty());
    m_repo->series("series").resolve(kEverySeries);
    // Found by its plot.
    QCOMPARE(titlesOf(controller->state().value()->searchResults), QStringList{"The Wire"});
    const int requests = int(m_repo->requests().size());
    controller->search("e");
    QCOMPARE(titlesOf(controller->state().value()->searchResults), (QStringList{"Bluey", "The Wire", "Peppa"}));
    controller->search("pe");
    QCOMPARE(titlesOf(controller->state().value()->searchResults), QStringList{"Peppa"});
    QCOMPARE(int(m_repo->requests().size()), requests);
    // A query of blanks alone counts as no query and ends the search.
    controller->search(" \t ");
    QVERIFY(!controller->state().value()->isSearching);
    QVERIFY(controller->state().value()->searchResults.isEmpty());
    // Refresh empties the held list; the next search fetches again.
    controller->refresh();
    QVERIFY(controller->state().isLoading());
    m_repo->categories("series-categories").resolve(kSeriesCategories);
    m_repo->series("series").resolve(kEverySeries);
    m_repo->series("series cat=7").resolve(kKids);
    QVERIFY(!controller->holdsEverySeries());
    controller->search("wire");
    QCOMPARE(m_repo->pendingCount("series"), 1);
}

void TestSeriesController::overlappingSearchesShareOneRequestAndOnlyTheLastPublishes()
{
    SeriesController *controller = loadDefault();
    int published = 0;
    connect(controller, &NotifierObject::stateChanged, this, [&] { ++published; });
    controller->search("bluey");
    controller->search("peppa");
    QCOMPARE(m_repo->pendingCount("series"), 1);
    // Each search may publish when it starts; from here the count covers the answer alone.
    published = 0;
    // Both searches wait for this answer; "bluey" is outdated by then and must stay silent.
    m_repo->series("series").resolve(kEverySeries);
    QCOMPARE(published, 1);
    QCOMPARE(titlesOf(controller->state().value()->searchResults), QStringList{"Peppa"});
}

void TestSeriesController::failedSearchPublishesTheErrorAndRetries()
{
    SeriesController *controller = loadDefault();
    controller->search("wire");
    m_repo->series("series").reject(NetworkException());
    // The error sits beside the value, so the view still knows that a search is on. The failed
    // list is not held, which lets the same query ask again below.
    QVERIFY(controller->state().hasError());
    QCOMPARE(userMessageFor(controller->state().error()), NetworkException().message());
    QVERIFY(controller->state().value()->isSearching);
    QVERIFY(controller->state().value()->searchResults.isEmpty());
    QVERIFY(!controller->holdsEverySeries());
    controller->search("wire");
    m_repo->series("series").resolve(kEverySeries);
    QVERIFY(!controller->state().hasError());
    QCOMPARE(titlesOf(controller->state().value()->searchResults), QStringList{"The Wire"});
}

void TestSeriesController::failedSelectionKeepsThePreviousOne()
{
    SeriesController *controller = loadDefault();
    controller->selectCategory(8);
    // The selection moves before the answer; the rejection below puts it back to 7 along with its
    // list.
    QCOMPARE(controller->state().value()->selectedCategoryId, std::optional<qint64>(8));
    m_repo->series("series cat=8").reject(ParsingException());
    QVERIFY(controller->state().hasError());
    QCOMPARE(controller->state().value()->selectedCategoryId, std::optional<qint64>(7));
    QCOMPARE(titlesOf(controller->state().value()->series), (QStringList{"Bluey", "Peppa"}));
    // Overlapping selections: only the newest publishes.
    controller->selectCategory(8);
    controller->selectCategory(7);
    m_repo->series("series cat=7").resolve(SeriesList{seriesItem(4, "Newest", {}, 7)});
    // Category 8 was selected first but answers last, and its list is ignored.
    m_repo->series("series cat=8").resolve(SeriesList{seriesItem(5, "Older", {}, 8)});
    QCOMPARE(titlesOf(controller->state().value()->series), QStringList{"Newest"});
    QVERIFY(!controller->state().hasError());
}

void TestSeriesController::accountChangeRebuildsAndEmptiesTheCache()
{
    SeriesController *controller = loadDefault();
    controller->search("wire");
    m_repo->series("series").resolve(kEverySeries);
    QVERIFY(controller->holdsEverySeries());
    // The provider sends a request of its own although the controller already holds the complete
    // list.
    const auto all = awaitProvider(m_container.get(), allSeriesProvider);
    m_repo->series("series").resolve(kEverySeries);
    QVERIFY(all->done);

    m_container->set(testAccountProvider, QStringLiteral("bob"));
    // The rebuild keeps the same controller object, so the pointer taken above stays usable.
    m_clock->runPending();
    QVERIFY(controller->state().isLoading());
    QVERIFY(!controller->holdsEverySeries());
    m_repo->categories("series-categories").resolve(Categories{{9, "Docs"}});
    m_repo->series("series").resolve(SeriesList{seriesItem(9, "Planet", {}, 9)});
    m_repo->series("series cat=9").resolve(SeriesList{seriesItem(9, "Planet", {}, 9)});
    QCOMPARE(titlesOf(controller->state().value()->series), QStringList{"Planet"});
    // The complete list follows the account too.
    const auto bobs = awaitProvider(m_container.get(), allSeriesProvider);
    m_repo->series("series").resolve(SeriesList{seriesItem(9, "Planet", {}, 9)});
    QCOMPARE(titlesOf(*bobs->value), QStringList{"Planet"});
}

void TestSeriesController::detailsFollowTheAccount()
{
    m_container->set(testAccountProvider, QStringLiteral("alice"));
    const auto first = awaitProvider(m_container.get(), seriesDetailProvider(5));
    SeriesDetail detail;
    detail.seriesId = 5;
    detail.name = QStringLiteral("Five");
    m_repo->detail("detail 5").resolve(detail);
    QCOMPARE(first->value->name, QStringLiteral("Five"));
    // Kept until the account changes.
    const auto again = awaitProvider(m_container.get(), seriesDetailProvider(5));
    // Done without a new answer from the repository: the detail came from the provider.
    QVERIFY(again->done);
    QCOMPARE(m_repo->requests().count("detail 5"), 1);
    m_container->set(testAccountProvider, QString());
    m_clock->runPending();
    const auto signedOut = awaitProvider(m_container.get(), seriesDetailProvider(5));
    QVERIFY(signedOut->done && signedOut->error);
    QCOMPARE(messageOf(signedOut->error), QStringLiteral("You need to log in first."));
    m_container->set(testAccountProvider, QStringLiteral("bob"));
    m_clock->runPending();
    // A new account asks again, so neither the first account's detail nor the signed-out error is
    // reused.
    const auto failing = awaitProvider(m_container.get(), seriesDetailProvider(5));
    m_repo->detail("detail 5").reject(UnauthorizedException());
    QVERIFY(failing->done && failing->error);
    QCOMPARE(messageOf(failing->error), QStringLiteral("AppException"));
}

QTEST_GUILESS_MAIN(TestSeriesController)
#include "tst_series_controller.moc"
