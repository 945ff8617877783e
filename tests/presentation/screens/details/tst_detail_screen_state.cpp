// The detail pages' state over the real favourites, with detail records the test answers by
// hand: the body through loading, failure and retry, the header texts and badges, the cast,
// the seasons, the player arguments; and the rules of the shared detail views.

#include "../../controllers/library_fakes.h"

#include "core/errors/app_exception.h"
#include "platform/async/clock.h"
#include "platform/store/memory_secure_storage.h"
#include "presentation/controllers/language_providers.h"
#include "presentation/controllers/library_providers.h"
#include "presentation/controllers/recent_watch_controller.h"
#include "presentation/screens/details/detail_screen_state.h"
#include "presentation/screens/details/detail_widget_rules.h"
#include "presentation/screens/details/library_title_opener.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Reads the "text" entry of each badge in the order the page gives them, so a test can compare the
// whole row, order included, with one string list.
QStringList detailBadgeTexts(const DetailScreenState &state)
{
    QStringList out;
    for (const QVariant &badge : state.badges())
        out.append(badge.toMap().value(QStringLiteral("text")).toString());
    return out;
}

Episode detailEpisode(qint64 id, int number, const QString &title, int season = 1)
{
    Episode e;
    e.id = id;
    e.episodeNumber = number;
    e.title = title;
    e.seasonNumber = season;
    e.streamUrl = QStringLiteral("http://h/series/%1.mkv").arg(id);
    return e;
}

// The seasons hold 3, 0 and 1 episodes. Joined in order their ids are 70, 70, 72, 90, so id 72 is
// at index 2 and id 90 at index 3; the index checks below depend on these positions. Changing an
// episode here means tracing those numbers again.
SeriesDetail detailThreeSeasons()
{
    SeriesDetail d;
    d.seriesId = 7;
    d.name = QStringLiteral("Dark");
    d.cover = QStringLiteral("http://h/c.png");
    d.rating = QStringLiteral("8.7");
    d.releaseDate = QStringLiteral("2017-12-01");
    d.cast = QStringLiteral("Louis Hofmann, Lisa Vicari");
    // Two episodes of the first season share an id.
    d.seasons = {Season{QStringLiteral("Season 1"), {detailEpisode(70, 1, "Secrets"), detailEpisode(70, 2, "Lies"),
                                                     detailEpisode(72, 0, "Special")}},
                 Season{QStringLiteral("Season 2"), {}},
                 Season{QStringLiteral("Season 3"), {detailEpisode(90, 1, "Deja-vu", 3)}}};
    return d;
}

// Hands out either page through the base class, so one test body can run for both kinds and a data
// row picks which.
std::unique_ptr<DetailScreenState> detailPage(bool series, ProviderContainer &container)
{
    if (series)
        return std::make_unique<SeriesDetailScreenState>(container);
    return std::make_unique<MovieDetailScreenState>(container);
}

} // namespace

// Qt Test runs init() and cleanup() around each data row as well as each test function, so no row
// sees the replies, favourites or open seasons of another.
class TestDetailScreenState : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void castNames_data();
    void castNames();
    void initials_data();
    void initials();
    void countText_data();
    void countText();
    void movieGenreText_data();
    void movieGenreText();
    void recentEpisodeIndex_data();
    void recentEpisodeIndex();
    void movieRecordFillsThePage_data();
    void movieRecordFillsThePage();
    void errorStaysWhileRetryLoads_data();
    void errorStaysWhileRetryLoads();
    void seriesSeasonsOpenAndPlayTheirSeason();
    void favouriteHeartFollowsTheFavourites();
    void playTakesTheFocusWhenItShows_data();
    void playTakesTheFocusWhenItShows();
    void playTakesTheFocusForARecordKnownAtOnce();
    void recentSeriesOpensAtTheStoredEpisode();

private:
    // Declared before the override that refers to it, so that even without cleanup() the members
    // would be destroyed in the right order, the override first.
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<ClockOverride> m_useClock;
    // The same repository that the container uses. Series requests wait in it under keys such as
    // "detail 7" until the test answers them.
    std::shared_ptr<FakeCatalogueRepository> m_repo;
    std::unique_ptr<ProviderContainer> m_container;
    // One entry for each run of the movie loader, in the order they were asked for, so back() is
    // the newest load and size() counts the loads. The pointer is shared with the loader, which
    // keeps the list alive as long as the loader can run.
    std::shared_ptr<std::vector<Deferred<MovieItem>>> m_movieReplies;
};

// The virtual clock goes in before the container, and the overrides go in before a page reads a
// provider. From then on a test moves a page on by answering a request and then calling
// runPending(); an answer alone is not expected to show.
void TestDetailScreenState::init()
{
    m_clock = std::make_unique<VirtualClock>();
    m_useClock = std::make_unique<ClockOverride>(*m_clock);
    m_repo = std::make_shared<FakeCatalogueRepository>();
    m_container = std::make_unique<ProviderContainer>();
    useFakeCatalogue(*m_container, m_repo);
    m_container->overrideWithValue(secureStorageProvider,
                                   std::shared_ptr<SecureStorage>(std::make_shared<MemorySecureStorage>()));
    m_container->set(testAccountProvider, QStringLiteral("alice"));
    m_movieReplies = std::make_shared<std::vector<Deferred<MovieItem>>>();
    // Each run adds an unanswered reply and waits on it, so the page stays in loading until the
    // test resolves or rejects back(). The title id is ignored: loads of different movies land in
    // the same list.
    m_container->overrideWith(movieDetailProvider, [replies = m_movieReplies](Ref, qint64) -> QCoro::Task<MovieItem> {
        replies->push_back(Deferred<MovieItem>());
        return replies->back().wait();
    });
}

// Takes things down in the reverse order of init(): the container goes while its repository and
// the clock still exist, and the override is lifted before the clock it refers to is destroyed.
void TestDetailScreenState::cleanup()
{
    m_container.reset();
    m_repo.reset();
    m_useClock.reset();
    m_clock.reset();
}

// A name keeps the spaces inside it but loses those around it, and empty pieces are dropped: "Ann
// Lee, Bo/Cy ; Di|Ed , Fay" gives six names, while a text made only of separators gives an empty
// list and not a list of empty names.
void TestDetailScreenState::castNames_data()
{
    QTest::addColumn<QString>("cast");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("every separator") << "Ann Lee, Bo/Cy ; Di|Ed , Fay"
                                     << QStringList{"Ann Lee", "Bo", "Cy", "Di", "Ed", "Fay"};
    QTest::newRow("two commas") << "Ann,,Bo" << QStringList{"Ann", "Bo"};
    QTest::newRow("separators only") << " , / ; | " << QStringList{};
    QTest::newRow("duplicates kept") << "Bo, Bo" << QStringList{"Bo", "Bo"};
}

void TestDetailScreenState::castNames()
{
    QFETCH(QString, cast);
    QFETCH(QStringList, names);
    QCOMPARE(DetailWidgetRules::castNames(cast), names);
}

// The singular word is used for a count of exactly 1, so 0 and 11 both take the plural.
void TestDetailScreenState::countText_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("many");
    QTest::addColumn<QString>("text");
    QTest::newRow("no season") << 0 << "Season" << "Seasons" << "0 Seasons";
    QTest::newRow("one season") << 1 << "Season" << "Seasons" << "1 Season";
    QTest::newRow("two seasons") << 2 << "Season" << "Seasons" << "2 Seasons";
    QTest::newRow("eleven seasons") << 11 << "Season" << "Seasons" << "11 Seasons";
    // The case follows the plural word: "Episode" is lowered to match "episodes", while "Season"
    // beside "Seasons" keeps its capital.
    QTest::newRow("one episode, lower-case plural") << 1 << "Episode" << "episodes" << "1 episode";
    QTest::newRow("no episode") << 0 << "Episode" << "episodes" << "0 episodes";
    // With an empty singular word the number and the space after it remain; the plural is not used
    // in its place.
    QTest::newRow("one, no singular word") << 1 << "" << "episodes" << "1 ";
}

void TestDetailScreenState::countText()
{
    QFETCH(int, count);
    QFETCH(QString, one);
    QFETCH(QString, many);
    QFETCH(QString, text);
    QCOMPARE(DetailWidgetRules::countText(count, one, many), text);
}

// Two or more words give the first letters of the first and the last word, so "Helena Bonham
// Carter" skips the middle and gives HC. A single word gives its first two letters, or one if it
// has no more, and a blank name gives a question mark so the avatar is not empty.
void TestDetailScreenState::initials_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::newRow("first and last") << "keanu reeves" << "KR";
    QTest::newRow("one word") << "Cher" << "CH";
    QTest::newRow("one letter") << "x" << "X";
    QTest::newRow("blank") << "   " << "?";
    QTest::newRow("three words") << "Helena Bonham Carter" << "HC";
}

void TestDetailScreenState::initials()
{
    QFETCH(QString, name);
    QFETCH(QString, initials);
    QCOMPARE(DetailWidgetRules::initials(name), initials);
    // The index has to stay within 0 to 5 for every row, the blank name included.
    QVERIFY(DetailWidgetRules::paletteIndex(name) >= 0 && DetailWidgetRules::paletteIndex(name) < 6);
    // The same name must give the same index on a second call, so that a person keeps one palette
    // entry.
    QCOMPARE(DetailWidgetRules::paletteIndex(name), DetailWidgetRules::paletteIndex(name));
}

// An invalid QVariant stands for an absent optional on both sides, which keeps "no genre" apart
// from an empty text. A genre of spaces has to come out as absent, not as an empty string.
void TestDetailScreenState::movieGenreText_data()
{
    QTest::addColumn<QVariant>("genre");
    QTest::addColumn<QVariant>("text");
    QTest::newRow("none") << QVariant() << QVariant();
    // The parts are put in order rather than kept as they came: "drama, Action" becomes "Action,
    // drama".
    QTest::newRow("capital first") << QVariant("drama, Action") << QVariant("Action, drama");
    QTest::newRow("blank") << QVariant("   ") << QVariant();
}

void TestDetailScreenState::movieGenreText()
{
    QFETCH(QVariant, genre);
    QFETCH(QVariant, text);
    const std::optional<QString> in = genre.isValid() ? std::optional<QString>(genre.toString()) : std::nullopt;
    const std::optional<QString> out = DetailWidgetRules::movieGenreText(in);
    QCOMPARE(out.has_value(), text.isValid());
    if (out)
        QCOMPARE(*out, text.toString());
}

// The index counts through all seasons joined into one list. The id is tried first, so "90" gives
// 3; an id that is gone falls back to the stream address, where 72.mkv gives 2; with neither found
// the answer is 0, the first episode, and not -1.
void TestDetailScreenState::recentEpisodeIndex_data()
{
    QTest::addColumn<QString>("episodeId");
    QTest::addColumn<QString>("streamUrl");
    QTest::addColumn<int>("index");
    QTest::newRow("stored id") << "90" << "" << 3;
    QTest::newRow("gone id, matching url") << "5" << "http://h/series/72.mkv" << 2;
    QTest::newRow("nothing matches") << "5" << "http://h/other.mkv" << 0;
}

void TestDetailScreenState::recentEpisodeIndex()
{
    QFETCH(QString, episodeId);
    QFETCH(QString, streamUrl);
    QFETCH(int, index);
    QList<PlayerEpisode> all;
    // The loop binds to a member of the returned temporary, which keeps the whole record alive
    // until the loop ends. The empty second season adds nothing, so the third season starts at
    // index 3.
    for (const Season &season : detailThreeSeasons().seasons)
        all.append(DetailWidgetRules::playerEpisodes(season.episodes));
    QCOMPARE(DetailWidgetRules::recentEpisodeIndex(all, episodeId, streamUrl), index);
}

void TestDetailScreenState::movieRecordFillsThePage_data()
{
    QTest::addColumn<bool>("full");
    QTest::newRow("every field") << true;
    QTest::newRow("bare record") << false;
}

// Runs the same page twice, once with every field filled and once with a record that has little
// more than a name, to show that missing fields remove their badge or line instead of leaving an
// empty one.
void TestDetailScreenState::movieRecordFillsThePage()
{
    QFETCH(bool, full);
    MovieDetailScreenState page(*m_container);
    // Differs from the record's own name, so the title check after loading shows that the record's
    // name takes over from the list's.
    page.setListTitle(QStringLiteral("Heat (list)"));
    page.setTitleId(11);
    m_clock->runPending();
    QCOMPARE(page.bodyKind(), int(DetailScreenState::BodyLoading));
    QCOMPARE(m_movieReplies->size(), size_t(1));
    MovieItem heat = movie(11, "Heat");
    // The text "Unknown duration" counts as no duration: the bare record must end up without a
    // single badge.
    heat.duration = full ? QStringLiteral("02:50:00") : QStringLiteral("Unknown duration");
    if (full) {
        heat.streamUrl = QStringLiteral("http://h/movie/11.mp4");
        heat.description = QStringLiteral("A heist.");
        heat.rating = QStringLiteral("8.3");
        heat.year = QStringLiteral("1995");
        heat.genre = QStringLiteral("thriller, Crime");
        heat.director = QStringLiteral("Michael Mann");
        heat.cast = QStringLiteral("Al Pacino / Robert De Niro");
    } else {
        // Emptied here whatever movie() has put in them. An empty stream address is what keeps
        // Play off below.
        heat.streamUrl = QString();
        heat.description = QString();
    }
    m_movieReplies->back().resolve(heat);
    m_clock->runPending();
    QCOMPARE(page.bodyKind(), int(DetailScreenState::BodyContent));
    QCOMPARE(page.title(), QStringLiteral("Heat"));
    if (full) {
        // The order is rating, year, duration, genre. The genre badge shows the ordered text,
        // "Crime, thriller", although the record says "thriller, Crime".
        QCOMPARE(detailBadgeTexts(page),
                 (QStringList{"Rating: 8.3", "1995", "Duration: 02:50:00", "Crime, thriller"}));
        QCOMPARE(page.directorLine(), QStringLiteral("Director: Michael Mann"));
        QCOMPARE(page.castMembers().size(), 2);
        // "Robert De Niro" gives RN: the first and last words count, not the first two.
        QCOMPARE(page.castMembers().at(1).toMap().value("initials").toString(), QStringLiteral("RN"));
        QCOMPARE(page.description(), QStringLiteral("A heist."));
        QVERIFY(page.playEnabled());
        const QVariantMap args = page.playerArguments();
        QCOMPARE(args.value("streamUrl").toString(), QStringLiteral("http://h/movie/11.mp4"));
        QCOMPARE(args.value("movieId").toLongLong(), qint64(11));
        // The player gets the genre as the record has it, not the reordered badge text.
        QCOMPARE(args.value("genre").toString(), QStringLiteral("thriller, Crime"));
    } else {
        QVERIFY(detailBadgeTexts(page).isEmpty());
        QVERIFY(page.directorLine().isEmpty());
        QVERIFY(!page.hasCast());
        // The record's description is empty, so the text found here is one the page puts in its
        // place.
        QVERIFY(!page.description().isEmpty());
        QVERIFY(!page.playEnabled());
        // Without a stream the whole map is empty, so a caller can test the map itself instead of
        // looking for an empty address.
        QVERIFY(page.playerArguments().isEmpty());
        QVERIFY(!page.playerArguments().value("rating").isValid());
    }
}

// A movie page shows one fixed text even for an app exception. A series page shows the exception's
// own message, but for other failures a general text, so the "You need to log in first." thrown
// below must not reach the screen.
void TestDetailScreenState::errorStaysWhileRetryLoads_data()
{
    QTest::addColumn<bool>("series");
    QTest::addColumn<bool>("appException");
    QTest::addColumn<QString>("message");
    QTest::newRow("movie: fixed text") << false << true << "Failed to load movie details.";
    QTest::newRow("series: its message") << true << true << "Network error. Check your internet connection.";
    QTest::newRow("series: other failure") << true << false << "Something went wrong. Please try again.";
}

// Takes one page through failure, retry, second failure, second retry and success. The loading
// body belongs to the first load; a retry must not bring it back over the error.
void TestDetailScreenState::errorStaysWhileRetryLoads()
{
    QFETCH(bool, series);
    QFETCH(bool, appException);
    QFETCH(QString, message);
    const std::unique_ptr<DetailScreenState> page = detailPage(series, *m_container);
    page->setTitleId(7);
    m_clock->runPending();
    // Answers the load that is waiting now, so it can be called once for each load: after the
    // title is set, and again after a retry has been run.
    const auto fail = [&] {
        if (series && appException)
            m_repo->detail(QStringLiteral("detail 7")).reject(NetworkException());
        else if (series)
            m_repo->detail(QStringLiteral("detail 7")).reject(std::runtime_error("You need to log in first."));
        else
            m_movieReplies->back().reject(NetworkException());
        m_clock->runPending();
    };
    fail();
    QCOMPARE(page->bodyKind(), int(DetailScreenState::BodyError));
    QCOMPARE(page->bodyMessage(), message);

    // Retry: the error stays while the new load runs, and again after a second failure.
    page->retry();
    m_clock->runPending();
    QCOMPARE(page->bodyKind(), int(DetailScreenState::BodyError));
    QCOMPARE(page->bodyMessage(), message);
    fail();
    QCOMPARE(page->bodyKind(), int(DetailScreenState::BodyError));
    page->retry();
    m_clock->runPending();
    QCOMPARE(page->bodyKind(), int(DetailScreenState::BodyError));
    // Answers the second retry. Only a load that succeeds replaces the error body.
    if (series)
        m_repo->detail(QStringLiteral("detail 7")).resolve(detailThreeSeasons());
    else
        m_movieReplies->back().resolve(movie(7, "Seven"));
    m_clock->runPending();
    QCOMPARE(page->bodyKind(), int(DetailScreenState::BodyContent));
}

void TestDetailScreenState::seriesSeasonsOpenAndPlayTheirSeason()
{
    SeriesDetailScreenState page(*m_container);
    page.setTitleId(7);
    m_clock->runPending();
    QCOMPARE(page.bodyKind(), int(DetailScreenState::BodyLoading));
    QCOMPARE(page.loadingMessage(), QStringLiteral("Loading series details..."));
    m_repo->detail(QStringLiteral("detail 7")).resolve(detailThreeSeasons());
    m_clock->runPending();
    QCOMPARE(page.bodyKind(), int(DetailScreenState::BodyContent));
    // The release date is shown whole, not cut to a year, and the season without episodes is
    // counted among the three.
    QCOMPARE(detailBadgeTexts(page), (QStringList{"Rating: 8.7", "2017-12-01", "3 Seasons"}));
    DetailSeasonListModel *seasons = page.seasons();
    QCOMPARE(seasons->rowCount(), 3);
    const auto role = [&](int row, int r) { return seasons->data(seasons->index(row), r); };
    // The subtitle uses the lower-case plural, so a season with one episode reads "1 episode" and
    // an empty one keeps its line with a 0.
    QCOMPARE(role(1, DetailSeasonListModel::SubtitleRole).toString(), QStringLiteral("0 episodes"));
    QCOMPARE(role(2, DetailSeasonListModel::SubtitleRole).toString(), QStringLiteral("1 episode"));
    // A closed season gives no tiles although it has three episodes; the list is filled only once
    // the season is open.
    QVERIFY(role(0, DetailSeasonListModel::EpisodesRole).toList().isEmpty());

    // A season without episodes opens empty; an open season lists its episodes.
    QVERIFY(page.toggleSeason(1));
    QVERIFY(role(1, DetailSeasonListModel::EpisodesRole).toList().isEmpty());
    QVERIFY(page.toggleSeason(0));
    const QVariantList tiles = role(0, DetailSeasonListModel::EpisodesRole).toList();
    QCOMPARE(tiles.size(), 3);
    // The label is E, the number, a dash and the title. An episode numbered 0 has no number to
    // show, so the next check expects the bare title.
    QCOMPARE(tiles.at(1).toMap().value("label").toString(), QStringLiteral("E2 - Lies"));
    QCOMPARE(tiles.at(2).toMap().value("label").toString(), QStringLiteral("Special"));

    // Either episode sharing an id starts the player at the first of them, with its season only.
    const QVariantMap args = page.playerArgumentsFor(0, 1);
    // The start is looked up by id: tile 1 has id 70, which is first found at index 0. Tile 2 has
    // an id of its own, 72, and so starts at 2 further down.
    QCOMPARE(args.value("initialEpisodeIndex").toInt(), 0);
    // An episode the user picked has to play as picked, so the player is told not to resume a
    // saved one. The recent-watch path below asks for the opposite.
    QCOMPARE(args.value("resumeSavedEpisode").toBool(), false);
    QCOMPARE(args.value("seriesTitle").toString(), QStringLiteral("Dark"));
    QCOMPARE(args.value("year").toString(), QStringLiteral("2017-12-01"));
    // The list travels in the map as a model pointer, so it is checked before it is read.
    auto *list = args.value("episodeList").value<PlayerEpisodeListModel *>();
    QVERIFY(list);
    QCOMPARE(list->items().size(), 3);
    QCOMPARE(list->items().at(0).id, QStringLiteral("70"));
    QCOMPARE(page.playerArgumentsFor(0, 2).value("initialEpisodeIndex").toInt(), 2);
    // A season without episodes has nothing to play and gives an empty map.
    QVERIFY(page.playerArgumentsFor(1, 0).isEmpty());

    // New details of the same series keep the open seasons.
    m_container->invalidate(seriesDetailProvider(7));
    // The invalidated provider has to ask the repository again before the same key has a new
    // request to answer.
    m_clock->runPending();
    m_repo->detail(QStringLiteral("detail 7")).resolve(detailThreeSeasons());
    m_clock->runPending();
    QVERIFY(seasons->isExpanded(0) && seasons->isExpanded(1) && !seasons->isExpanded(2));
    // toggleSeason() returns whether the season is now open. Season 0 was still open after the
    // reload, so this call closes it and returns false.
    QVERIFY(!page.toggleSeason(0));
}

// The series details are never answered here, so the heart must not wait for them. The change is
// made through the favourites controller and not through the page, which has to learn of it by
// watching.
void TestDetailScreenState::favouriteHeartFollowsTheFavourites()
{
    SeriesDetailScreenState page(*m_container);
    page.setTitleId(21);
    FavoritesController *favorites = m_container->notifier(favoritesControllerProvider);
    m_clock->runPending();
    QVERIFY(!page.isFavorite());
    QCOMPARE(page.favoriteTooltip(), QStringLiteral("Add to favorites"));
    QCoro::Task<bool> adding = favorites->toggleSeries(seriesItem(21, "Dark", {}, 2));
    m_clock->runPending();
    QVERIFY(page.isFavorite());
    QCOMPARE(page.favoriteTooltip(), QStringLiteral("Remove from favorites"));
}

// The last column is the number of focus requests expected when the content shows, and it must be
// unchanged at the end of the test. A load that fails first does not use up the single request.
void TestDetailScreenState::playTakesTheFocusWhenItShows_data()
{
    QTest::addColumn<bool>("series");
    QTest::addColumn<bool>("playable");
    QTest::addColumn<bool>("failsFirst");
    QTest::addColumn<bool>("backFocused");
    QTest::addColumn<int>("requests");
    QTest::newRow("movie loads") << false << true << false << false << 1;
    QTest::newRow("movie loads after a failed load and a retry") << false << true << true << false << 1;
    QTest::newRow("movie without a stream: Play stays off") << false << false << false << false << 0;
    QTest::newRow("the user moved to Back while it loaded") << false << true << false << true << 0;
    QTest::newRow("series: no main action") << true << true << false << false << 0;
}

// Play asks for the focus once, when the content shows with Play enabled; later changes of the
// same content (a favourite, a language) do not take the focus back to it.
void TestDetailScreenState::playTakesTheFocusWhenItShows()
{
    QFETCH(bool, series);
    QFETCH(bool, playable);
    QFETCH(bool, failsFirst);
    QFETCH(bool, backFocused);
    QFETCH(int, requests);
    const std::unique_ptr<DetailScreenState> page = detailPage(series, *m_container);
    // Attached before the title is set, so a request made too early is counted as well.
    QSignalSpy asked(page.get(), &DetailScreenState::mainActionFocusRequested);
    page->setBackFocused(backFocused);
    page->setTitleId(7);
    m_clock->runPending();
    QCOMPARE(page->bodyKind(), int(DetailScreenState::BodyLoading));
    // Used by a movie row only, as it rejects a movie reply.
    if (failsFirst) {
        m_movieReplies->back().reject(NetworkException());
        m_clock->runPending();
        QCOMPARE(page->bodyKind(), int(DetailScreenState::BodyError));
        page->retry();
        m_clock->runPending();
    }
    // Neither loading nor an error may ask for the focus, since Play is not on screen yet.
    QCOMPARE(asked.size(), 0);
    if (series) {
        m_repo->detail(QStringLiteral("detail 7")).resolve(detailThreeSeasons());
    } else {
        MovieItem seven = movie(7, "Seven");
        // The stream address is what turns Play on. The row without it gets content all the same,
        // but no request.
        if (playable)
            seven.streamUrl = QStringLiteral("http://h/movie/7.mp4");
        m_movieReplies->back().resolve(seven);
    }
    m_clock->runPending();
    QCOMPARE(page->bodyKind(), int(DetailScreenState::BodyContent));
    QCOMPARE(asked.size(), requests);

    FavoritesController *favorites = m_container->notifier(favoritesControllerProvider);
    // A change to content that is already showing, which must not count as the content showing
    // again.
    QCoro::Task<bool> adding = series ? favorites->toggleSeries(seriesItem(7, "Dark", {}, 2))
                                      : favorites->toggleMovie(movie(7, "Seven"));
    m_clock->runPending();
    QVERIFY(page->isFavorite());
    // In the row where the user was on Back, leaving Back must not release a late request: the
    // count stays 0.
    page->setBackFocused(false);
    m_clock->runPending();
    QCOMPARE(asked.size(), requests);
}

// A page opened on a title whose details are already known asks for Play's focus only once it
// is complete, after its creation has returned (as QML creates it).
void TestDetailScreenState::playTakesTheFocusForARecordKnownAtOnce()
{
    // Loads the record and is still alive when the second page opens, so that page finds a
    // finished value.
    MovieDetailScreenState first(*m_container);
    first.setTitleId(7);
    m_clock->runPending();
    MovieItem seven = movie(7, "Seven");
    seven.streamUrl = QStringLiteral("http://h/movie/7.mp4");
    m_movieReplies->back().resolve(seven);
    m_clock->runPending();
    QVERIFY(first.playEnabled());

    MovieDetailScreenState page(*m_container);
    QSignalSpy asked(&page, &DetailScreenState::mainActionFocusRequested);
    // classBegin() and componentComplete() are the calls the QML engine makes around setting an
    // object's properties. Made by hand here, they put the page in the state it has during
    // creation.
    page.classBegin();
    page.setTitleId(7);
    QCOMPARE(page.bodyKind(), int(DetailScreenState::BodyContent));
    page.componentComplete();
    // The request must not come from inside componentComplete(), where the creator does not have
    // the page yet. It comes through the event loop, hence the wait of up to a second.
    QCOMPARE(asked.size(), 0);
    QVERIFY(asked.wait(1000));
    QCOMPARE(asked.size(), 1);
    // Still one load: the second page used the record of the first.
    QCOMPARE(m_movieReplies->size(), size_t(1));

    // Created from C++, it asks at once.
    MovieDetailScreenState direct(*m_container);
    // Without classBegin() there is no creation to wait for, so the request comes within
    // setTitleId().
    QSignalSpy askedAtOnce(&direct, &DetailScreenState::mainActionFocusRequested);
    direct.setTitleId(7);
    QCOMPARE(askedAtOnce.size(), 1);
}

// The stored id 999 matches no episode, so the start comes from the stored address: 90.mkv is at
// index 3 of the joined list. Unlike the series page, which passes one season, the opener passes
// all four episodes and asks the player to resume.
void TestDetailScreenState::recentSeriesOpensAtTheStoredEpisode()
{
    RecentSeriesWatch stored;
    stored.seriesId = 7;
    stored.episodeId = QStringLiteral("999");
    stored.episodeStreamUrl = QStringLiteral("http://h/series/90.mkv");
    m_container->overrideWithValue(recentSeriesProvider, QList<RecentSeriesWatch>{stored});
    m_clock->runPending();
    SeriesTitleOpener opener(*m_container);
    QSignalSpy requested(&opener, &SeriesTitleOpener::playerRequested);
    // Two taps before the details arrive must share one request and lead to one player.
    opener.openRecent(7);
    opener.openRecent(7);
    m_clock->runPending();
    QVERIFY(opener.isOpeningRecent());
    QCOMPARE(m_repo->pendingCount(QStringLiteral("detail 7")), 1);
    m_repo->detail(QStringLiteral("detail 7")).resolve(detailThreeSeasons());
    m_clock->runPending();
    QCOMPARE(requested.size(), 1);
    const QVariantMap args = requested.first().first().toMap();
    QCOMPARE(args.value("initialEpisodeIndex").toInt(), 3);
    QCOMPARE(args.value("resumeSavedEpisode").toBool(), true);
    QCOMPARE(args.value("episodeList").value<PlayerEpisodeListModel *>()->items().size(), 4);
    // Still opening while its player is on screen; a second tap does nothing.
    opener.openRecent(7);
    m_clock->runPending();
    QCOMPARE(requested.size(), 1);
    // With no player route to wait for, the opening state ends at once. Until this call
    // openRecent() ignores further taps.
    opener.watchPlayerRoute(nullptr);
    QVERIFY(!opener.isOpeningRecent());
}

// These tests use page objects without a window, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestDetailScreenState)
#include "tst_detail_screen_state.moc"
