/*
 * Gives a test a running app to drive and a scripted server to steer. The catalogue is turned into
 * finished JSON once, before the handler is set, and the handler then picks among those bodies on
 * the server's thread while the test flips ServerSwitches from its own. A test builds a Fixture,
 * seeds language and account into its stores, sets configure if it needs overrides, and only then
 * calls start, which builds the shell over those same stores. After that it acts through key() or
 * the host and polls with waitFor, which keeps the event loop turning.
 */
#pragma once

// The movie and series browse screens inside the sections shell on a real window, over the real
// controllers and repository, against a local Xtream server on a thread of its own (movies and
// series with posters in numbered categories). The stores are in memory; time is real. The
// server can fail or delay every catalogue request meanwhile.

#include "domain/entities/auth_credentials.h"
#include "domain/usecases/authenticate_user.h"
#include "performance/image_cache_policy.h"
#include "performance/low_end_network_image.h"
#include "platform/state/provider_container.h"
#include "platform/store/memory_preferences_store.h"
#include "platform/store/memory_secure_storage.h"
#include "presentation/controllers/language_providers.h"
#include "presentation/controllers/preferences_store_provider.h"
#include "presentation/controllers/providers.h"
#include "presentation/localization/translation_installer.h"
#include "support/quick_test_host.h"
#include "support/threaded_http_server.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace library_screen {

// The handler compares only the user name with the request; the password matters where a test
// checks the stream address handed to the player.
inline const QString kUser = QStringLiteral("viewer");
inline const QString kPassword = QStringLiteral("pa55");

// Tests fill this by position, so the order of the fields counts: {60, 30, 3} is 60 movies, 30
// series and 3 categories. There must be at least one category whenever there are titles, because
// they are dealt out by remainder.
struct Catalogue {
    int movies = 600;
    int series = 300;
    int categories = 30;
    // Movies carry genres, language tags, years and ratings (movieFacets).
    bool facets = false;
};

// What a movie of a catalogue with facets carries: one movie in eleven has no genre (its details
// bring "Drama, Action"), a third are tagged French, a third English; ratings 0 to 9. Every
// category holds every kind.
struct MovieFacets {
    QByteArray genre; // empty: none
    QByteArray tag;
    QByteArray language; // the code the tag stands for, or empty
    int year = 0;
    int rating = 0;
    // The catalogue's ten-point value of the digit (up to 5 counts double), as the card shows it
    // and the filters read it; 0 is none.
    [[nodiscard]] double tenScale() const { return rating <= 5 ? rating * 2 : rating; }
};

// Depends on the number alone, so a test can work out what the server sent for a movie. Movie 12
// gets Comedy (12 % 7 is 5, which folds to 0), " (EN)" (12 % 11 is 1), the year 2002 and rating 2,
// which tenScale() turns into 4.
inline MovieFacets movieFacets(int i)
{
    static const std::array<const char *, 5> genres{"Comedy", "Drama", "Horror", "Romance", "Thriller"};
    MovieFacets f;
    // The same remainder by eleven also drives the language, so a movie without a genre is always
    // one of the French ones.
    if (i % 11 != 0)
        f.genre = genres[std::size_t((i % 7) % 5)];
    // Remainders 0 to 10 fold into 4, 4 and 3 of each eleven: French, English and untagged.
    const int language = (i % 11) % 3;
    f.tag = language == 0 ? " [FR]" : language == 1 ? " (EN)" : "";
    f.language = language == 0 ? "FR" : language == 1 ? "EN" : "";
    f.year = 1990 + i % 29;
    f.rating = (i % 13) % 10;
    return f;
}

// Shared with the server's thread.
struct ServerSwitches {
    std::atomic<bool> failing{false};
    // Catalogue and detail replies wait while set.
    std::shared_ptr<std::atomic<bool>> held = std::make_shared<std::atomic<bool>>(false);
    // Milliseconds on `clock` when the last catalogue reply was made.
    std::atomic<qint64> lastCatalogueReplyMs{-1};
    // The same for the first reply with every movie.
    std::atomic<qint64> allMoviesReplyMs{-1};
    // Started in Fixture's constructor; both reply times below and above are read from it, so they
    // can be compared with each other.
    QElapsedTimer clock;
    // Detail requests (get_vod_info, get_series_info) fail while set.
    std::atomic<bool> detailsFailing{false};
    // Detail requests answered so far.
    std::atomic<int> detailRequests{0};
};

// One picture serves every poster address. Its 90 by 135 pixels are an exact 2:3, the shape the
// details test checks on the backdrop.
inline QByteArray posterPng()
{
    QImage image(90, 135, QImage::Format_RGB32);
    image.fill(QColor(0x2f, 0x6d, 0xa8));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Each body is a complete JSON array. The two lists are indexed by category id itself, with an
// empty array in slot 0, since ids begin at 1.
struct CatalogueBodies {
    QByteArray vodCategories;
    QByteArray seriesCategories;
    QByteArray allMovies;
    QByteArray allSeries;
    QList<QByteArray> moviesByCategory;
    QList<QByteArray> seriesByCategory;
};

inline CatalogueBodies catalogueBodies(const Catalogue &c, const QByteArray &base)
{
    CatalogueBodies b;
    QByteArray categories = "[";
    for (int k = 1; k <= c.categories; ++k)
        categories += (k > 1 ? "," : "") + QByteArray("{\"category_id\":\"") + QByteArray::number(k)
                      + "\",\"category_name\":\"Category " + QByteArray::number(k) + "\"}";
    categories += "]";
    b.vodCategories = categories;
    b.seriesCategories = categories;
    // One slot more than there are categories, so that id k can be used as the index without
    // shifting.
    QList<QByteArray> movieParts(c.categories + 1);
    QList<QByteArray> seriesParts(c.categories + 1);
    b.allMovies = "[";
    // A rough size to spare repeated growth while appending, 96000 bytes for 600 movies; a longer
    // text still grows as needed.
    b.allMovies.reserve(c.movies * 160);
    for (int i = 1; i <= c.movies; ++i) {
        // Deals the movies out in turn: with 3 categories, movies 1, 4, 7 go to category 1 and
        // movies 2, 5, 8 to category 2.
        const int k = 1 + (i - 1) % c.categories;
        const QByteArray n = QByteArray::number(i);
        QByteArray extra;
        QByteArray name = "Movie " + n;
        QByteArray rating = "7." + QByteArray::number(i % 10);
        // Facets replace the "7.x" rating with a single digit and put the tag into the name, so
        // movie 3 becomes "Movie 3 [FR]". A movie without a genre leaves the field out instead of
        // sending it empty.
        if (c.facets) {
            const MovieFacets f = movieFacets(i);
            name += f.tag;
            rating = QByteArray::number(f.rating);
            extra = ",\"year\":\"" + QByteArray::number(f.year) + "\"";
            if (!f.genre.isEmpty())
                extra += ",\"genre\":\"" + f.genre + "\"";
        }
        const QByteArray entry = "{\"stream_id\":" + n + ",\"name\":\"" + name + "\",\"stream_icon\":\"" + base
                                 + "/poster/m" + n + ".png\",\"rating\":\"" + rating
                                 + "\",\"category_id\":\"" + QByteArray::number(k)
                                 + "\",\"container_extension\":\"mp4\"" + extra + "}";
        b.allMovies += (i > 1 ? "," : "") + entry;
        // The comma depends on whether this category already has an entry, not on i: the first
        // entry of category 2 is movie 2.
        movieParts[k] += (movieParts[k].isEmpty() ? "" : ",") + entry;
    }
    b.allMovies += "]";
    b.allSeries = "[";
    for (int i = 1; i <= c.series; ++i) {
        const int k = 1 + (i - 1) % c.categories;
        const QByteArray n = QByteArray::number(i);
        const QByteArray entry = "{\"series_id\":" + n + ",\"name\":\"Series " + n + "\",\"cover\":\"" + base
                                 + "/poster/s" + n + ".png\",\"rating\":\"8\",\"category_id\":\""
                                 + QByteArray::number(k) + "\"}";
        b.allSeries += (i > 1 ? "," : "") + entry;
        seriesParts[k] += (seriesParts[k].isEmpty() ? "" : ",") + entry;
    }
    b.allSeries += "]";
    // Starts at 0 to keep position and id equal. A category that received no title still becomes a
    // valid empty array.
    for (int k = 0; k <= c.categories; ++k) {
        b.moviesByCategory.append("[" + movieParts[k] + "]");
        b.seriesByCategory.append("[" + seriesParts[k] + "]");
    }
    return b;
}

// A movie's details: a poster, badges, a director and a cast of three.
inline QByteArray movieInfoBody(const QByteArray &id, const QByteArray &base)
{
    // The name carries no language tag, even for a catalogue with facets. The cast mixes a comma
    // and a slash on purpose of the check for three separate members, and the duration is the
    // label the player is expected to show.
    return "{\"info\":{\"name\":\"Movie " + id + "\",\"movie_image\":\"" + base + "/poster/m" + id + ".png\",\"plot\":\"The story of movie " + id
           + ".\",\"rating\":\"7.5\",\"releasedate\":\"2001-05-04\",\"genre\":\"Drama, Action\","
             "\"duration\":\"01:40:00\",\"director\":\"Ann Director\","
             "\"cast\":\"Al Lead, Bea Second / Cy Third\"},"
             "\"movie_data\":{\"stream_id\":"
           + id + ",\"name\":\"Movie " + id + "\",\"container_extension\":\"mp4\"}}";
}

// A series' details: two seasons of three and two episodes.
inline QByteArray seriesInfoBody(const QByteArray &id, const QByteArray &base)
{
    // The episodes form an object keyed by season number as text, not an array. Season 1 runs to 4
    // - 1 = 3 episodes and season 2 to 4 - 2 = 2.
    QByteArray episodes;
    for (int season = 1; season <= 2; ++season) {
        QByteArray list;
        for (int e = 1; e <= 4 - season; ++e) {
            // Joins series, season and episode number: series 3, season 2, episode 2 is "322". The
            // tests build and expect ids of this form.
            const QByteArray eid = id + QByteArray::number(season) + QByteArray::number(e);
            list += (list.isEmpty() ? "" : ",") + QByteArray("{\"id\":\"") + eid + "\",\"episode_num\":"
                    + QByteArray::number(e) + ",\"title\":\"Episode " + QByteArray::number(e)
                    + "\",\"season\":" + QByteArray::number(season)
                    + ",\"container_extension\":\"mkv\",\"info\":{\"duration\":\"00:45:00\",\"plot\":\"Plot\"}}";
        }
        episodes += (episodes.isEmpty() ? "" : ",") + QByteArray("\"") + QByteArray::number(season) + "\":[" + list + "]";
    }
    return "{\"info\":{\"name\":\"Series " + id + "\",\"cover\":\"" + base + "/poster/s" + id + ".png\",\"plot\":\"About series " + id
           + ".\",\"rating\":\"8\",\"releaseDate\":\"2019\",\"genre\":\"Mystery\","
             "\"cast\":\"Dee One, Ed Two\",\"director\":\"Flo Three\"},\"episodes\":{"
           + episodes + "}}";
}

// The handler owns a share of the bodies and its own copies of the picture and base, but keeps
// only a raw pointer to the switches, which must therefore outlive the server.
inline void scriptServer(TestSupport::ScriptedHttpServer &server, const Catalogue &catalogue, ServerSwitches *switches)
{
    using TestSupport::RecordedRequest;
    using TestSupport::ScriptedResponse;
    // The server's own address goes into the poster links. A trailing slash is cut off below,
    // since the poster paths begin with one.
    const QByteArray base = server.url(QString()).toString().toUtf8();
    auto bodies = std::make_shared<const CatalogueBodies>(
        catalogueBodies(catalogue, base.endsWith('/') ? base.chopped(1) : base));
    const QByteArray png = posterPng();
    const QByteArray posterBase = base.endsWith('/') ? base.chopped(1) : base;
    server.setHandler([bodies, png, switches, posterBase](const RecordedRequest &request) -> std::optional<ScriptedResponse> {
        if (request.path.startsWith(QLatin1String("/poster/")))
            return ScriptedResponse::bytes(png, "image/png");
        // Media addresses end here too, so a player opened on one of this server's streams gets a
        // 404 instead of a video.
        if (request.path != QLatin1String("/player_api.php"))
            return ScriptedResponse::statusOnly(404);
        if (request.query.queryItemValue(QStringLiteral("username")) != kUser)
            return ScriptedResponse::json("{\"user_info\":{\"auth\":0}}");
        // A request without an action is the sign-in. It is answered before the failing switch is
        // looked at, so an account can still sign in while the catalogue is down.
        const QString action = request.query.queryItemValue(QStringLiteral("action"));
        if (action.isEmpty())
            return ScriptedResponse::json(
                "{\"user_info\":{\"auth\":1,\"status\":\"Active\",\"exp_date\":\"1900000000\","
                "\"max_connections\":\"2\",\"is_trial\":\"0\"},\"server_info\":{}}");
        // Covers detail requests as well, and before they are counted. This reply does not wait
        // for the held switch.
        if (switches->failing.load())
            return ScriptedResponse::text("unavailable", 503);
        if (action == QLatin1String("get_vod_info") || action == QLatin1String("get_series_info")) {
            // Counted on arrival, so a request that is about to fail, or whose reply is being
            // held, is already included.
            ++switches->detailRequests;
            // The outcome is settled when the request comes in. Changing the switch while the
            // reply is held does not alter that reply, only later ones.
            if (switches->detailsFailing.load())
                return ScriptedResponse::text("unavailable", 503)
                    .withHeldWhile(switches->held);
            // The id is echoed into the details without a look at the catalogue, so a number
            // outside it gets details too.
            const QByteArray id = request.query.queryItemValue(action == QLatin1String("get_vod_info")
                                                                   ? QStringLiteral("vod_id")
                                                                   : QStringLiteral("series_id"))
                                      .toUtf8();
            return ScriptedResponse::json(action == QLatin1String("get_vod_info") ? movieInfoBody(id, posterBase)
                                                                                 : seriesInfoBody(id, posterBase))
                .withHeldWhile(switches->held);
        }
        // A missing or non-numeric id gives 0, which below means no category filter.
        const int category = request.query.queryItemValue(QStringLiteral("category_id")).toInt();
        // An action not named below is answered with an empty list.
        QByteArray body = "[]";
        if (action == QLatin1String("get_vod_categories"))
            body = bodies->vodCategories;
        else if (action == QLatin1String("get_series_categories"))
            body = bodies->seriesCategories;
        else if (action == QLatin1String("get_vod_streams") && category > 0
                 && category < bodies->moviesByCategory.size())
            body = bodies->moviesByCategory.at(category);
        else if (action == QLatin1String("get_vod_streams")) {
            // Also reached with a category beyond the last: with 3 categories the list has 4
            // slots, so id 3 gets its own movies and id 4 gets all of them.
            body = bodies->allMovies;
            // The exchange succeeds only while the stored time is still -1, which keeps the first
            // time. A failed exchange overwrites this variable, so it is set afresh for each
            // request.
            qint64 none = -1;
            switches->allMoviesReplyMs.compare_exchange_strong(none, switches->clock.elapsed());
        } else if (action == QLatin1String("get_series"))
            body = category > 0 && category < bodies->seriesByCategory.size() ? bodies->seriesByCategory.at(category)
                                                                              : bodies->allSeries;
        // Taken when the body is chosen, so time spent held is not included. Detail replies return
        // earlier and leave it alone.
        switches->lastCatalogueReplyMs.store(switches->clock.elapsed());
        return ScriptedResponse::json(body).withHeldWhile(switches->held);
    });
}

// The sections shell on the start-up home flow's navigator, in the interface mode and the
// mirroring the root view gives.
inline QByteArray shellHostQml(bool tv, int section)
{
    // The mode goes in three places: the attached scope mode, the shortcut scope and, once the
    // item is complete, Theme. Tests set Theme themselves before start, so the first bindings
    // already see the right mode. The name "flow" is how they find the navigator.
    const QByteArray flag = tv ? "true" : "false";
    return "import QtQuick\nimport Orvane\nItem {\n"
           "    AppUiModeScope.mode: "
           + QByteArray(tv ? "AppUiMode.Tv" : "AppUiMode.Mobile")
           + "\n    LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft\n"
             "    LayoutMirroring.childrenInherit: true\n"
             "    Component.onCompleted: Theme.tvMode = "
           + flag + "\n    TvShortcutScope {\n        anchors.fill: parent\n        tvMode: " + flag
           + "\n        AppNavigator {\n            objectName: \"flow\"\n            anchors.fill: parent\n"
             "            initialRoute: \"/home\"\n            routes: ({ \"/home\": shellPage })\n"
             "            observer: AppRouteObserver\n        }\n"
             "        Component { id: shellPage; SectionsShellScreen { initialIndex: "
           + QByteArray::number(section) + " } }\n    }\n}\n";
}

// Owns the server, the stores, the root scope and the window of one test. The stores outlast a
// scope, which is how the account saved by seedAccount reaches the shell that start builds.
class Fixture {
public:
    explicit Fixture(Catalogue catalogue = {})
        : server([this, catalogue](TestSupport::ScriptedHttpServer &s) { scriptServer(s, catalogue, &switches); })
    {
        switches.clock.start();
        // Sends Qt's standard paths to test locations, away from the user's own files. The setting
        // is process-wide and stays on.
        QStandardPaths::setTestModeEnabled(true);
        m_cache.setMaximumSize(kLowEndImageCacheMaximumSize);
        m_cache.setMaximumSizeBytes(kLowEndImageCacheMaximumSizeBytes);
    }
    ~Fixture()
    {
        // Explicit because the members' own order would not do: the cache and the installer are
        // declared after the host and would go first, while its engine was set up with both. The
        // installer was made over the container, so it goes before it, and the root pointer is
        // cleared before the container dies.
        host.reset();
        m_installer.reset();
        ProviderContainer::setRoot(nullptr);
        container.reset();
    }

    // Saves the account through a scope of its own, as an earlier sign-in would have.
    bool seedAccount()
    {
        ProviderContainer seeding;
        seeding.overrideWithValue(secureStorageProvider, std::shared_ptr<SecureStorage>(m_secure));
        seeding.overrideWithValue(preferencesStoreProvider, std::shared_ptr<PreferencesStore>(m_preferences));
        const AuthCredentials credentials{server.server().baseUrl(), kUser, kPassword};
        bool done = false;
        // The task and the flag come in as parameters, because a coroutine keeps those in its
        // frame, whereas captures would live only as long as the lambda. The flag is set after a
        // throw as well, so the result tells that the attempt ended in time.
        auto finish = [](QCoro::Task<AuthSession> task, bool *flag) -> QCoro::Task<> {
            try {
                (void)co_await std::move(task);
            } catch (...) {}
            *flag = true;
        };
        QCoro::Task<> waiting = finish(seeding.read(authenticateUserUseCaseProvider)->call(credentials), &done);
        return waitFor([&] { return done; }, 20000);
    }

    // Goes into the store that start gives to the shell, so call it before start.
    void seedLanguage(const QString &code) { m_secure->setValues({{QStringLiteral("app_language"), code}}); }

    // The shell at `section` in a window of `size`.
    bool start(bool tv, int section, QSize size)
    {
        container = std::make_unique<ProviderContainer>();
        container->overrideWithValue(secureStorageProvider, std::shared_ptr<SecureStorage>(m_secure));
        container->overrideWithValue(preferencesStoreProvider, std::shared_ptr<PreferencesStore>(m_preferences));
        // Runs before the scope becomes the root, so whatever reads through the root finds the
        // test's values from the beginning.
        if (configure)
            configure(*container);
        ProviderContainer::setRoot(container.get());
        m_installer = std::make_unique<TranslationInstaller>(*container);
        // The engine receives the address of m_cache, and the installer needs the scope above, so
        // the window is made last.
        host = std::make_unique<QuickTestHost>(shellHostQml(tv, section), size, [this](QQmlEngine &engine) {
            installLowEndNetworkImage(engine, &m_cache);
            m_installer->registerEngine(&engine);
        });
        return host->root() != nullptr;
    }

    // Needs a window, so it is valid only after start. Callers test for null, which they get while
    // no item has that name.
    [[nodiscard]] QQuickItem *item(const QString &name) const { return host->item(name); }
    // Requires a size and visibility all the way up to the root. Opacity and position are not
    // looked at, so an item scrolled out of view still counts.
    [[nodiscard]] bool shows(const QString &name) const
    {
        QQuickItem *it = host->item(name);
        if (!it || it->width() <= 0 || it->height() <= 0)
            return false;
        for (QQuickItem *p = it; p; p = p->parentItem())
            if (!p->isVisible())
                return false;
        return true;
    }

    // The condition is tested before the time, so one that already holds succeeds at once. Events
    // are processed between the tests because replies and QML updates arrive through this thread's
    // loop.
    static bool waitFor(const std::function<bool()> &done, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    // A key as a remote sends it, then until the focus has settled (a busy machine may take
    // several turns for a deferred move).
    void key(int key)
    {
        host->key(key);
        QString last = host->focusedName();
        QElapsedTimer waited;
        waited.start();
        // Settled means three equal readings in a row, about 90 ms at best. A change starts the
        // count again, and after 2 seconds it gives up without an error, so callers check the
        // focus themselves.
        for (int steady = 0; steady < 3 && waited.elapsed() < 2000;) {
            QTest::qWait(30);
            const QString now = host->focusedName();
            steady = now == last ? steady + 1 : 0;
            last = now;
        }
    }

    // Declared before the server so that it exists when the handler takes its address and is
    // destroyed only after the server.
    ServerSwitches switches;
    // Runs on the new root scope before the window is made (overrides of a test).
    std::function<void(ProviderContainer &)> configure;
    TestSupport::ThreadedHttpServer server;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<QuickTestHost> host;

private:
    NetworkImageCache m_cache;
    // Shared by the seeding scope and the root scope; without that the shell would start with no
    // account.
    std::shared_ptr<MemorySecureStorage> m_secure = std::make_shared<MemorySecureStorage>();
    std::shared_ptr<MemoryPreferencesStore> m_preferences = std::make_shared<MemoryPreferencesStore>();
    std::unique_ptr<TranslationInstaller> m_installer;
};

} // namespace library_screen
