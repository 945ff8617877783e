// The whole application from a fresh profile folder, as its users meet it: first start, sign-in,
// Live TV, movies, series, search and settings, over a scripted Xtream provider that serves
// HLS clips made with ffmpeg, with real libmpv; restarts over the same profile keep what was set.
// Each walk is a CTest entry of its own, so that they run side by side:
// ctest-entry: tv_en tvByRemote:en
// ctest-entry: tv_ar tvByRemote:ar
// ctest-entry: mobile mobileByTouch
// ctest-entry: failing failingProvider:tv
// ctest-entry: failing_mobile failingProvider:mobile

#include "app_walk_remote.h"

#include "presentation/screens/player/controllers/movie_player_controller.h"
#include "presentation/screens/player/player_screen_state.h"
#include "support/media_clips.h"
#include "support/temp_folder.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include "qml_module_import.h"

using namespace std::chrono_literals;
using AppWalk::arrowTo;
using AppWalk::libraryGridCount;
using TestSupport::RecordedRequest;
using TestSupport::ScriptedResponse;

namespace {

// The fixture's account, so that seedAccount() signs it in.
const QString kUser = AppWalk::kUser;
// Has to match the password of the fixture's account, because answer() compares name and password
// together. signInByRemote() also types it key by key, so its characters must exist on the
// on-screen keyboard's letter or symbol layouts.
const QString kPassword = AppWalk::kPassword;
// Must not begin with kUser: accountRowOf() finds a row by the start of its label, and a second
// name sharing that start could be taken for the first account.
const QString kSecondUser = QStringLiteral("second");
// Placed in the get.php link without percent-encoding, so it has to keep to characters that stand
// for themselves in a query. Letters, digits and a hyphen do; an ampersand or a plus would change
// what the link says.
const QString kSecondPassword = QStringLiteral("pw-77");

// The media served by the provider. The live clip is one block of MPEG-TS bytes; the movie and the
// episode are HLS sets keyed by file name, with the playlist under "index.m3u8" and its segments
// under their own names. JourneyProvider::stream() depends on that playlist key.
struct Clips {
    QByteArray live;
    QMap<QString, QByteArray> movie;
    QMap<QString, QByteArray> episode;
};

// Returns a reference to one function-local object, so that initTestCase() can fill it and the
// static stream() can read it without an instance. Until initTestCase() has run the clips are
// empty.
Clips &clips()
{
    static Clips made;
    return made;
}

// The provider: two accounts, two live channels, two movies in two categories, one series of two
// short episodes, and the streams. It can hang, call the account expired or fail with 500, on
// every request or on those of one action.
struct JourneyProvider {
    // Hang and ServerError act before the request is looked at any further, so they can hit stream
    // requests too. Expired acts after the credentials have matched, and then changes just the
    // account's status.
    enum class Failure { None, Hang, Expired, ServerError };
    Failure failure = Failure::None;
    // While empty, the failure applies whatever is requested. Once set, it applies to requests
    // carrying exactly this action; stream paths carry none and are served as usual.
    QString failingAction;

    // Decides in a fixed order: hang or 500, then stream paths, then the API path, the
    // credentials, expiry, and last the action. An empty optional means the provider has no reply
    // for that path. The order matters: a wrong password is refused as such even while the
    // provider reports expiry.
    std::optional<ScriptedResponse> answer(const RecordedRequest &request) const
    {
        // The whole action is compared, not its beginning. With failingAction set to "get_series",
        // a request for get_series fails while get_series_categories and get_series_info are still
        // answered.
        const bool fails = failingAction.isEmpty()
                           || request.query.queryItemValue(QStringLiteral("action")) == failingAction;
        if (fails && failure == Failure::Hang)
            return ScriptedResponse::hang();
        if (fails && failure == Failure::ServerError)
            return ScriptedResponse::text("down", 500);
        // Skipping empty parts drops the one before the leading slash, so a movie path splits into
        // four: kind, user, password and file, as in "movie", the user, the password and
        // "11.m3u8". "/player_api.php" gives a single part and goes on to the next check.
        const QStringList parts = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() == 4 && (parts[1] == kUser || parts[1] == kSecondUser))
            return stream(parts[0], parts[3]);
        if (request.path != QLatin1String("/player_api.php"))
            return std::nullopt;
        const QString user = request.query.queryItemValue(QStringLiteral("username"));
        // Full decoding turns percent-encoded characters back into plain ones, so that the
        // comparison with the constants below does not depend on how the client encoded the
        // password.
        const QString password = request.query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
        // Name and password are checked as pairs, so the first user with the second password is
        // refused. The refusal is a normal JSON reply with auth 0, which the client has to read
        // from the body.
        if (!((user == kUser && password == kPassword) || (user == kSecondUser && password == kSecondPassword)))
            return ScriptedResponse::json("{\"user_info\":{\"auth\":0}}");
        // The account still authenticates (auth 1) and the status alone says Expired, which keeps
        // this case apart from a wrong password. failingProvider() uses it to reach the login
        // page's expiry message.
        if (fails && failure == Failure::Expired)
            return ScriptedResponse::json("{\"user_info\":{\"auth\":1,\"status\":\"Expired\"},\"server_info\":{}}");
        const QString action = request.query.queryItemValue(QStringLiteral("action"));
        // A request without an action is the account query, answered with the account's state. It
        // is the healthy counterpart of the Expired reply above.
        if (action.isEmpty())
            return ScriptedResponse::json("{\"user_info\":{\"auth\":1,\"status\":\"Active\",\"exp_date\":\"1900000000\","
                                          "\"max_connections\":\"2\",\"is_trial\":\"0\"},\"server_info\":{}}");
        if (action == QLatin1String("get_live_categories"))
            return ScriptedResponse::json("[{\"category_id\":\"3\",\"category_name\":\"News\"}]");
        // Both channels share category 3, and the walks rely on their order and ids: liveTv() goes
        // Down from Alpha and Up from Bravo, and the touch walk looks for channel "xtream:32" and
        // expects "Bravo News".
        if (action == QLatin1String("get_live_streams"))
            return ScriptedResponse::json("[{\"stream_id\":31,\"name\":\"Alpha News\",\"category_id\":\"3\"},"
                                          "{\"stream_id\":32,\"name\":\"Bravo News\",\"category_id\":\"3\"}]");
        if (action == QLatin1String("get_vod_categories"))
            return ScriptedResponse::json("[{\"category_id\":\"1\",\"category_name\":\"Action\"},"
                                          "{\"category_id\":\"2\",\"category_name\":\"Drama\"}]");
        if (action == QLatin1String("get_vod_streams")) {
            // Rated 8.1, so it passes the 8+ filter, and it is first in category 1, so it is the
            // card that the walks open. Its id 11 comes back in get_vod_info as the title "Movie
            // 11".
            const QByteArray first = "{\"stream_id\":11,\"name\":\"First Flight\",\"container_extension\":\"m3u8\","
                                     "\"category_id\":\"1\",\"rating\":\"8.1\"}";
            // Alone in category 2 and without a rating. It is also the one title that contains
            // "wind", which is why the search steps expect a grid of exactly one.
            const QByteArray second = "{\"stream_id\":12,\"name\":\"Second Wind\",\"container_extension\":\"m3u8\","
                                      "\"category_id\":\"2\"}";
            // Rated below what the walk's filter asks for.
            const QByteArray third = "{\"stream_id\":13,\"name\":\"Third Act\",\"container_extension\":\"m3u8\","
                                     "\"category_id\":\"1\",\"rating\":\"3.5\"}";
            // No category gives the three movies, "1" gives First Flight and Third Act, and any
            // other value gives Second Wind. The walks count on two movies in category 1 before
            // filtering and one after it.
            const QString category = request.query.queryItemValue(QStringLiteral("category_id"));
            if (category.isEmpty())
                return ScriptedResponse::json("[" + first + "," + second + "," + third + "]");
            if (category == QLatin1String("1"))
                return ScriptedResponse::json("[" + first + "," + third + "]");
            return ScriptedResponse::json("[" + second + "]");
        }
        if (action == QLatin1String("get_vod_info")) {
            // The id is echoed into the title and, unquoted, into stream_id, so it has to be a
            // number for the reply to be valid JSON. The title "Movie 11" differs from the list's
            // "First Flight", so a detail page showing it has really used this reply.
            const QByteArray id = request.query.queryItemValue(QStringLiteral("vod_id")).toUtf8();
            return ScriptedResponse::json("{\"info\":{\"name\":\"Movie " + id
                                          + "\",\"plot\":\"A plot.\",\"duration_secs\":60,\"genre\":\"Action\"},"
                                            "\"movie_data\":{\"stream_id\":"
                                          + id + ",\"container_extension\":\"m3u8\"}}");
        }
        if (action == QLatin1String("get_series_categories"))
            return ScriptedResponse::json("[{\"category_id\":\"7\",\"category_name\":\"Kids\"}]");
        if (action == QLatin1String("get_series"))
            return ScriptedResponse::json("[{\"series_id\":5,\"name\":\"Show Time\",\"category_id\":\"7\"}]");
        // One season, keyed "1", with two episodes: this gives the "1 Season" badge that the
        // series walk looks for, and a second episode for the player to run on to after the first.
        if (action == QLatin1String("get_series_info"))
            return ScriptedResponse::json(
                "{\"info\":{\"name\":\"Show Time\",\"plot\":\"Two short ones.\"},\"episodes\":{\"1\":["
                "{\"id\":\"501\",\"episode_num\":1,\"title\":\"Pilot\",\"season\":1,\"container_extension\":\"m3u8\"},"
                "{\"id\":\"502\",\"episode_num\":2,\"title\":\"Sequel\",\"season\":1,\"container_extension\":\"m3u8\"}"
                "]}}");
        // Other actions get an empty list rather than no reply, so a signed-in client that asks
        // for something the walks do not use sees a provider with nothing to offer there.
        return ScriptedResponse::json("[]");
    }

    // "/live/<user>/<password>/<id>.ts", "/movie/.../<id>.m3u8" and its segments beside it.
    static std::optional<ScriptedResponse> stream(const QString &kind, const QString &file)
    {
        // The channel's id is not looked at: both channels get the same clip, so the walks tell
        // them apart by the selected channel's name and not by the picture. A live path that does
        // not end in .ts has no reply.
        if (kind == QLatin1String("live"))
            return file.endsWith(QLatin1String(".ts")) ? std::optional(ScriptedResponse::bytes(clips().live, "video/mp2t"))
                                                       : std::nullopt;
        // A kind other than "live" and "movie" takes the episode's files, which is how the series
        // streams are served.
        const QMap<QString, QByteArray> &hls = kind == QLatin1String("movie") ? clips().movie : clips().episode;
        // "11.m3u8", "501.m3u8" and "502.m3u8" are not keys of the map, so a playlist request is
        // answered from "index.m3u8" whatever its name. The player then asks for the segments in
        // the same folder, and those arrive here under their own names.
        if (file.endsWith(QLatin1String(".m3u8")))
            return ScriptedResponse::bytes(hls.value(QStringLiteral("index.m3u8")), "application/vnd.apple.mpegurl");
        // Checked before value(), which would return empty bytes for an unknown name and so turn
        // an absent segment into an empty but successful reply.
        if (!hls.contains(file))
            return std::nullopt;
        return ScriptedResponse::bytes(hls.value(file), "video/mp2t");
    }
};

// The colour in the middle of the named item on the window's picture.
QColor middleOf(AppWalk::Fixture &app, const QString &name)
{
    // Without the item the result is an invalid colour, so polling can begin before the page has
    // been built.
    QQuickItem *it = app.item(name);
    if (!it)
        return {};
    // The picture is of the whole window, which is why the point read from it is the item's centre
    // in scene coordinates and not in its own.
    const QImage frame = app.window()->grabWindow();
    return TestSupport::colourAt(frame, AppWalk::centreOf(it));
}

// Video plays in the named item: the picture there is lit and changes.
bool videoPlaysIn(AppWalk::Fixture &app, const QString &name)
{
    // Assigned again on each poll, so once the first wait succeeds it holds the lit colour that
    // ended it. The second wait compares later pictures with that colour: a still image would pass
    // the first stage and fail the second. The limits are 30 s to light up and 10 s to change, in
    // real time.
    QColor first;
    if (!app.runRealTime([&] {
            first = middleOf(app, name);
            return TestSupport::isLit(first);
        }, 30s))
        return false;
    return app.runRealTime([&] { return TestSupport::hasMoved(first, middleOf(app, name)); }, 10s);
}

// An absent item and an item with no text both read as an empty string, so a caller that must tell
// them apart has to check for the item itself.
QString textOf(AppWalk::Fixture &app, const QString &name)
{
    QQuickItem *it = app.item(name);
    return it ? it->property("text").toString() : QString();
}

// The texts shown inside the named item.
QStringList textsUnder(AppWalk::Fixture &app, const QString &name)
{
    // Filled depth first, a parent's text before its children's. A hidden item ends its branch, so
    // texts inside a hidden container are left out even if they are themselves marked visible.
    QStringList out;
    // Held in a std::function because the lambda calls itself, which it could not do through an
    // auto variable.
    const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
        if (!item || !item->isVisible())
            return;
        const QString text = item->property("text").toString();
        if (!text.isEmpty())
            out.append(text);
        const auto children = item->childItems();
        for (QQuickItem *child : children)
            collect(child);
    };
    collect(app.item(name));
    return out;
}

// The player page's position, or -1.
qint64 playerPositionMs(AppWalk::Fixture &app, const QString &page)
{
    // Each link from the page to its video controller may still be null while the page is being
    // built or torn down, so each is tested. The -1 keeps "no player yet" apart from a film
    // standing at 0.
    QQuickItem *screen = app.item(page);
    auto *state = screen ? screen->property("screenState").value<PlayerScreenState *>() : nullptr;
    VideoPlayerController *video = state && state->player() ? state->player()->videoController() : nullptr;
    return video ? video->positionMs() : -1;
}

// The Live TV controller's count of favourite channels (opening Live TV when needed), or -1.
int liveFavoriteCount(AppWalk::Fixture &app)
{
    // Sends no input: it reads the Live TV page if that exists and gives -1 if not. Callers go to
    // Live TV themselves and poll, and waiting for 0 or 1 therefore also waits for the page.
    QQuickItem *screen = app.item(QStringLiteral("section_page_0"));
    QObject *live = screen ? screen->property("liveController").value<QObject *>() : nullptr;
    return live ? live->property("favoriteChannelCount").toInt() : -1;
}

// A Qt Quick Controls popup is a QObject and not an item in the visual tree, so it is searched for
// among the page's object children. The object can exist while closed, hence the test of "opened",
// which turns true once the popup has finished opening.
bool popupOpen(AppWalk::Fixture &app, const QString &page, const QString &name)
{
    QQuickItem *screen = app.item(page);
    QObject *popup = screen ? screen->findChild<QObject *>(name) : nullptr;
    return popup && popup->property("opened").toBool();
}

// Back on a player: the exit question; Exit closes the page.
void leavePlayer(AppWalk::Fixture &app, const QString &page)
{
    // A failed check here returns from this helper alone, so a caller with more steps to run has
    // to look at QTest::currentTestFailed().
    app.key(Qt::Key_Back);
    QVERIFY(app.runUntil([&] { return popupOpen(app, page, QStringLiteral("playerExitDialog")); }, 5s));
    // Cancel has the focus when the question opens, so an OK pressed at once would stay on the
    // player. The arrows have to move to Exit first.
    QCOMPARE(app.focusedName(), QStringLiteral("playerExitCancel"));
    // The controls hide behind the question meanwhile; the question keeps the focus.
    app.run(8s);
    QVERIFY2(arrowTo(app, QStringLiteral("playerExitConfirm")), qPrintable(app.focusedName()));
    app.key(Qt::Key_Return);
    // Waits until the page no longer exists rather than until it is hidden, so that the next step
    // does not find the old player under the same name.
    QVERIFY(app.runUntil([&] { return !app.item(page); }, 10s));
}

// Back (as the remote sends it) until the hub shows, then to the section's tile and in.
bool openSection(AppWalk::Fixture &app, int section)
{
    // The hub's tiles, or the launcher's when back leads there.
    const auto tiles = [&] {
        // Gives the name prefix of the tile in focus, or an empty string if the focus is not on a
        // tile. The caller adds the section number to it: on the hub, section 1 becomes
        // "home_section_1".
        const QString name = app.focusedName();
        return name.startsWith(QLatin1String("home_section_")) ? QStringLiteral("home_section_")
               : name.startsWith(QLatin1String("startup_section_")) ? QStringLiteral("startup_section_")
                                                                      : QString();
    };
    // Tells a launcher that was showing on entry, which is accepted, from one that Back led to,
    // which counts as a failure below.
    bool backed = false;
    // Back is pressed at most six times, and not at all if a tile already has the focus. The
    // result of the 2 s wait may be ignored because the loop's condition looks at the focus again.
    for (int i = 0; i < 6 && tiles().isEmpty(); ++i) {
        app.key(Qt::Key_Back);
        backed = true;
        (void)app.runUntil([&] { return !tiles().isEmpty(); }, 2s);
        qInfo() << "back to" << app.focusedName();
    }
    // Back from a section leads to the hub; the launcher shows only at the start of a run or
    // of an account.
    if (backed && tiles() == QLatin1String("startup_section_")) {
        qWarning() << "back from a section led to the launcher";
        return false;
    }
    // tiles() is read afresh because the loop may have changed where the focus is. Without a tile
    // after six presses the walk stops here, since arrowTo() would have no known place to start
    // from.
    if (tiles().isEmpty() || !arrowTo(app, tiles() + QString::number(section)))
        return false;
    app.key(Qt::Key_Return);
    return app.runUntil([&] { return app.shows(QStringLiteral("section_page_%1").arg(section)); }, 10s);
}

// A finger's tap on the named item once it shows, scrolled into view first.
bool tapOn(AppWalk::Fixture &app, const QString &name, std::chrono::milliseconds wait = 10s)
{
    // True means that the tap was sent, not that it had an effect, so callers wait for the effect
    // on their own. An item that does not show within the limit gets no tap.
    if (!app.runUntil([&] { return app.shows(name); }, wait))
        return false;
    AppWalk::scrollIntoView(app, app.item(name));
    // The item is looked up again because scrolling lets the application run for a moment, and a
    // list may have rebuilt its delegates meanwhile.
    app.click(app.item(name));
    return true;
}

// The Settings row of the saved account of `user`, or empty.
QString accountRowOf(AppWalk::Fixture &app, const QString &user)
{
    // Two rows cover the provider's two accounts. The match is on the start of a label, so text
    // after the user's name does no harm. Callers use the row name's last character as its index.
    for (const QString &name : {QStringLiteral("settingsAccountRow_0"), QStringLiteral("settingsAccountRow_1")}) {
        QQuickItem *row = app.item(name);
        const auto labels = row ? row->findChildren<QQuickItem *>() : QList<QQuickItem *>();
        for (QQuickItem *label : labels) {
            if (label->property("text").toString().startsWith(user))
                return name;
        }
    }
    return {};
}

// The get.php link of the second account on the fixture's server.
QString secondAccountLink(AppWalk::Fixture &app)
{
    // JourneyProvider has no reply for /get.php itself. The link therefore serves to carry the
    // server, name and password, and the sign-in has to come in through /player_api.php with them.
    return app.server().baseUrl() + QStringLiteral("/get.php?username=") + kSecondUser + QStringLiteral("&password=")
           + kSecondPassword + QStringLiteral("&type=m3u_plus&output=ts");
}

} // namespace

// The walks of the application, each starting with a new profile folder and a reset provider.
// QTest runs the private slots; the plain private methods are steps that a walk puts in order. A
// step reports failure through QVERIFY, which returns from the step alone, so the walk must check
// QTest::currentTestFailed() before going on. The steps also depend on where the one before left
// the focus or the page.
class TestAppJourney : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Made once for the whole process, since encoding is slow compared with serving. If this
        // function fails, QTest does not run the walks.
        clips().live = TestSupport::makeMovingClip(40, QStringLiteral("mpegts"));
        // Long enough that 40 s is not near its end (which would start it again).
        clips().movie = TestSupport::makeMovingHls(120);
        // Short on purpose: the series walks wait for the episode to end by itself and for the
        // next one to start, within 40 s.
        clips().episode = TestSupport::makeMovingHls(4);
        // An empty clip means that it could not be made. Stopping here names the cause, where a
        // walk would end in a time-out waiting for a picture.
        QVERIFY(!clips().live.isEmpty() && !clips().movie.isEmpty() && !clips().episode.isEmpty());
    }

    // TV by the remote only, in English and right to left in Arabic.
    void tvByRemote_data();
    void tvByRemote();
    // The phone interface by touch on a 412x915 window: the same path in its mobile form.
    void mobileByTouch();
    // A provider that fails mid-way: each failure shows its message, and the application
    // recovers once the provider answers again.
    void failingProvider_data();
    void failingProvider();

private:
    // Declared outside the slots section so that QTest does not run the steps as tests of their
    // own; called alone they would lack the state that the earlier steps set up.
    void signInByRemote(AppWalk::Fixture &app);
    void liveTv(AppWalk::Fixture &app);
    void openCategory(AppWalk::Fixture &app, const QString &prefix, qint64 id);
    void playMovieToForty(AppWalk::Fixture &app);
    void filterByRating(AppWalk::Fixture &app);
    void resumeFromRecent(AppWalk::Fixture &app);
    void seriesRunsOn(AppWalk::Fixture &app);
    void search(AppWalk::Fixture &app);
    void chooseLanguage(AppWalk::Fixture &app, int steps);
    void accounts(AppWalk::Fixture &app);
    void mobileSearchAndFilter(AppWalk::Fixture &app);
    void mobileLanguage(AppWalk::Fixture &app, QSize phone);
    void mobileAccounts(AppWalk::Fixture &app);
    void restart(AppWalk::Fixture &app, QSize size);

    // The server's handler reads this member at the time of each request, so a walk can change the
    // failure between two steps and have it apply from the next request, without installing a new
    // handler.
    JourneyProvider m_provider;
    // The language that the walk starts in. It is not updated when a step switches language, so
    // the pictures taken after a switch carry the language in their own names and do not go
    // through shot().
    bool m_arabic = false;

    bool shot(AppWalk::Fixture &app, const QString &name)
    {
        // The suffix keeps the English and Arabic rows, which run the same steps, from writing
        // over each other's pictures.
        return app.screenshot(name + (m_arabic ? QStringLiteral("_ar") : QStringLiteral("_en")));
    }
};

void TestAppJourney::signInByRemote(AppWalk::Fixture &app)
{
    // The TV card has the focus on a first start, so OK alone answers the question.
    QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("app_mode_tv"); }, 20s));
    QVERIFY(shot(app, QStringLiteral("j01_mode_question")));
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("loginLanguageSelector"); }, 30s));
    if (m_arabic) {
        app.key(Qt::Key_Return);
        QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("login_language_ar")); }, 5s));
        QVERIFY(arrowTo(app, QStringLiteral("login_language_ar")));
        app.key(Qt::Key_Return);
        // The layout direction belongs to the whole application, so its turning right to left
        // shows that the choice was applied and not merely highlighted in the list.
        QVERIFY(app.runUntil([&] { return QGuiApplication::layoutDirection() == Qt::RightToLeft; }, 10s));
        // The focus has to be back on the selector before the next arrows, because arrowTo() works
        // out its way from the item in focus.
        QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("loginLanguageSelector"); }, 5s));
    }
    QVERIFY(shot(app, QStringLiteral("j02_login")));
    // Opens the keyboard on a field, types, and presses Done. The last wait, for the keyboard to
    // close, matters: arrows sent sooner would move among its keys instead of towards the next
    // field. The steps are joined by &&, so the first that fails ends the attempt.
    const auto typeInto = [&](const QString &field, const QString &text) {
        if (!arrowTo(app, field))
            return false;
        app.key(Qt::Key_Return);
        return app.runUntil([&] { return app.shows(QStringLiteral("tvKeyboardPreview")); }, 5s)
               && AppWalk::typeOnScreen(app, text) && AppWalk::pressDone(app)
               && app.runUntil([&] { return !app.shows(QStringLiteral("tvKeyboardPreview")); }, 5s);
    };
    QVERIFY(typeInto(QStringLiteral("login_server_field"), app.server().baseUrl().mid(7)));
    QVERIFY(typeInto(QStringLiteral("login_username_field"), kUser));
    // Not done through typeInto(): Done on the last field also sends the form, so the thing to
    // wait for is the launcher. No sign-in button is pressed.
    QVERIFY2(arrowTo(app, QStringLiteral("login_password_field")), qPrintable(app.focusedName()));
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("tvKeyboardPreview")); }, 5s));
    QVERIFY(AppWalk::typeOnScreen(app, kPassword));
    QVERIFY(AppWalk::pressDone(app));
    QVERIFY(AppWalk::reachesLauncher(app));
    QVERIFY(shot(app, QStringLiteral("j03_launcher")));
}

void TestAppJourney::liveTv(AppWalk::Fixture &app)
{
    // Relies on restart() having ended at the launcher with the first tile in focus; the OK that
    // follows goes to whatever holds the focus.
    QCOMPARE(app.focusedName(), QStringLiteral("startup_section_0"));
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("tvChannelsPanel")); }, 20s));
    QVERIFY(videoPlaysIn(app, QStringLiteral("liveVideoView")));
    QVERIFY(shot(app, QStringLiteral("j10_live_preview")));
    auto *state = app.item(QStringLiteral("section_page_0"))->property("screenState").value<QObject *>();
    QVERIFY(state);
    // Reads the property afresh at each call, so the waits below see a channel change. The value
    // in "first" is the channel that began to play by itself.
    const auto channel = [&] { return state->property("selectedChannelName").toString(); };
    const QString first = channel();
    QVERIFY2(!first.isEmpty(), qPrintable(app.focusedName()));

    // The empty favourites folder is selected: News below it, then zap in its list.
    QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("playerSurface"); }, 10s));
    QVERIFY(arrowTo(app, QStringLiteral("tvCategoriesPanel")));
    // arrowTo() brings the focus to the panel by its name; the rows inside are then reached with
    // plain keys, one Down from the favourites folder to News.
    app.key(Qt::Key_Down);
    app.key(Qt::Key_Return);
    QVERIFY(arrowTo(app, QStringLiteral("tvChannelsPanel")));
    QVERIFY(shot(app, QStringLiteral("j14_live_news")));
    // The list holds two channels, Alpha above Bravo, so the other one lies below Alpha or above
    // Bravo. This way the step does not depend on which of them started playing.
    app.key(first == QStringLiteral("Alpha News") ? Qt::Key_Down : Qt::Key_Up);
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return channel() != first; }, 10s));
    QVERIFY(videoPlaysIn(app, QStringLiteral("liveVideoView")));
    const QString second = channel();

    // OK on the playing channel: fullscreen; Down zaps there; Back returns to the list.
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("fullscreenPlayerPage")); }, 10s));
    QVERIFY(videoPlaysIn(app, QStringLiteral("fullscreenVideoView")));
    QVERIFY(shot(app, QStringLiteral("j11_live_fullscreen")));
    // With two channels, the next one from the second is the first again. If Bravo was second, it
    // is the last in the list and Down has to wrap round to Alpha.
    app.key(Qt::Key_Down);
    QVERIFY(app.runUntil([&] { return channel() == first; }, 10s));
    QVERIFY(videoPlaysIn(app, QStringLiteral("fullscreenVideoView")));
    app.key(Qt::Key_Up);
    QVERIFY(app.runUntil([&] { return channel() == second; }, 10s));
    app.key(Qt::Key_Back);
    QVERIFY(app.runUntil([&] { return !app.item(QStringLiteral("fullscreenPlayerPage")); }, 10s));
    // The Info key below acts on the channel in focus, so the list must have the focus back first;
    // the closing of the fullscreen page alone does not show that.
    QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("tvChannelsPanel"); }, 5s));

    // The favourite shortcut on the channel: the sheet, OK adds it.
    app.key(Qt::Key_Info);
    QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("favoriteSheetAction"); }, 5s));
    QVERIFY(shot(app, QStringLiteral("j12_live_favorite_sheet")));
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return state->property("isSelectedChannelFavorite").toBool(); }, 5s));
    QVERIFY(shot(app, QStringLiteral("j13_live_favorite")));
}

// The id is appended to the prefix as it is, so negative ids work too: -990001 gives
// "movies_category_-990001". The step ends with the focus on the first card, and callers count on
// that when they press OK next.
void TestAppJourney::openCategory(AppWalk::Fixture &app, const QString &prefix, qint64 id)
{
    const QString row = prefix + QString::number(id);
    QVERIFY(app.runUntil([&] { return app.shows(row); }, 20s));
    QVERIFY2(arrowTo(app, row), qPrintable(app.focusedName()));
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("libraryCard_0")); }, 10s));
    QVERIFY2(arrowTo(app, QStringLiteral("libraryCard_0")), qPrintable(app.focusedName()));
}

// The filter menu by remote keys: a minimum rating of 8 leaves the first of the category's two films.
void TestAppJourney::filterByRating(AppWalk::Fixture &app)
{
    // Both films must show before filtering, or the second card's absence afterwards would prove
    // nothing.
    QVERIFY(app.shows(QStringLiteral("libraryCard_1")));
    QVERIFY2(arrowTo(app, QStringLiteral("libraryFiltersButton"), 40), qPrintable(app.focusedName()));
    app.key(Qt::Key_Return);
    QVERIFY2(app.runUntil([&] { return app.focusedName() == QStringLiteral("libraryFilterGenre"); }, 20s),
             qPrintable(app.focusedName()));
    QVERIFY2(arrowTo(app, QStringLiteral("libraryFilterRating")), qPrintable(app.focusedName()));
    app.key(Qt::Key_Return);
    // The menu has to be open before the Down keys are sent, or they would move the focus away
    // from the field instead of along its options.
    QVERIFY(app.runUntil(
        [&] {
            QQuickItem *field = app.item(QStringLiteral("libraryFilterRating"));
            return field && field->property("menuOpen").toBool();
        },
        5s));
    // All ratings, 4+, 6+, 8+.
    for (int i = 0; i < 3; ++i)
        app.key(Qt::Key_Down);
    // Three Downs from index 0 reach index 3, the 8+ entry, and this OK takes it. The index is
    // compared below, so a change in the options' number or order shows up here and not as an odd
    // grid later.
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("libraryFilterRating"); }, 5s));
    QCOMPARE(app.item(QStringLiteral("libraryFilterRating"))->property("currentIndex").toInt(), 3);
    (void)shot(app, QStringLiteral("j20b_movie_filters"));
    QVERIFY2(arrowTo(app, QStringLiteral("libraryFilterApply")), qPrintable(app.focusedName()));
    app.key(Qt::Key_Return);
    // First Flight at 8.1 stays and Third Act at 3.5 goes. Asking for the first card as well as
    // for the second one's absence rules out a grid that is empty while it reloads.
    QVERIFY(app.runUntil(
        [&] {
            return !app.shows(QStringLiteral("libraryFilterApply")) && app.shows(QStringLiteral("libraryCard_0"))
                   && !app.shows(QStringLiteral("libraryCard_1"));
        },
        20s));
    // The dialog hands the focus back to its button once it has closed.
    QVERIFY2(app.runUntil([&] { return app.focusedName() == QStringLiteral("libraryFiltersButton"); }, 10s),
             qPrintable(app.focusedName()));
    QVERIFY(shot(app, QStringLiteral("j20c_movies_filtered")));
    // Puts the focus where playMovieToForty() needs it, since its next key is OK on the film.
    QVERIFY2(arrowTo(app, QStringLiteral("libraryCard_0")), qPrintable(app.focusedName()));
}

void TestAppJourney::playMovieToForty(AppWalk::Fixture &app)
{
    QVERIFY2(openSection(app, 1), qPrintable(app.focusedName()));
    openCategory(app, QStringLiteral("movies_category_"), 1);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(shot(app, QStringLiteral("j20_movies_action")));
    filterByRating(app);
    if (QTest::currentTestFailed())
        return;
    app.key(Qt::Key_Return);
    // The result is kept so that a picture of the wrong page can be taken before the check below
    // returns from the step.
    const bool onDetail = app.runUntil([&] { return app.focusedName() == QStringLiteral("detailPlayTop"); }, 10s);
    if (!onDetail)
        (void)shot(app, QStringLiteral("j20d_no_detail"));
    QVERIFY2(onDetail, qPrintable(app.focusedName()));
    QCOMPARE(textOf(app, QStringLiteral("detailTitle")), QStringLiteral("Movie 11"));
    QVERIFY(shot(app, QStringLiteral("j21_movie_detail")));
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("moviePlayerScreen")); }, 10s));
    QVERIFY(videoPlaysIn(app, QStringLiteral("movieVideoSurface")));
    (void)shot(app, QStringLiteral("j22_movie_playing"));
    // Forward 10 s at a time to about 40 s.
    // A key brings the controls back when they have hidden.
    if (!app.shows(QStringLiteral("movie_forward")))
        app.key(Qt::Key_Up);
    // The controls are part of a player that runs in real time, so their return is awaited with
    // runRealTime().
    QVERIFY(app.runRealTime([&] { return app.shows(QStringLiteral("movie_forward")); }, 5s));
    QVERIFY2(arrowTo(app, QStringLiteral("movie_forward")), qPrintable(app.focusedName()));
    // The film plays on meanwhile, for longer on a loaded machine: 40 s of jumps plus the time
    // spent, and no more.
    const qint64 start = playerPositionMs(app, QStringLiteral("moviePlayerScreen"));
    QElapsedTimer spent;
    spent.start();
    for (int i = 0; i < 4; ++i) {
        // Each jump is awaited before the next press, so that four presses cannot merge into fewer
        // seeks. A gain of 9 s is enough for a 10 s jump, which leaves room for a seek that lands
        // a little early.
        const qint64 before = playerPositionMs(app, QStringLiteral("moviePlayerScreen"));
        app.key(Qt::Key_Return);
        QVERIFY(app.runRealTime([&] { return playerPositionMs(app, QStringLiteral("moviePlayerScreen")) >= before + 9000; }, 15s));
    }
    const qint64 at = playerPositionMs(app, QStringLiteral("moviePlayerScreen"));
    // With a start at 3000 ms and 6000 ms spent, the accepted range runs from 41000 to 51000 ms:
    // 3000 + 38000 below, and 3000 + 40000 + 6000 + 2000 above. The upper limit catches a jump
    // that was counted twice.
    QVERIFY2(at >= start + 38000 && at <= start + 40000 + spent.elapsed() + 2000,
             qPrintable(QStringLiteral("%1 from %2 in %3 ms").arg(at).arg(start).arg(spent.elapsed())));
    // Back asks; Exit leaves and keeps the place.
    app.key(Qt::Key_Back);
    QVERIFY(app.runUntil([&] { return popupOpen(app, QStringLiteral("moviePlayerScreen"), QStringLiteral("playerExitDialog")); }, 5s));
    QCOMPARE(app.focusedName(), QStringLiteral("playerExitCancel"));
    QVERIFY(shot(app, QStringLiteral("j23_movie_exit_question")));
    QVERIFY(arrowTo(app, QStringLiteral("playerExitConfirm")));
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return !app.item(QStringLiteral("moviePlayerScreen")); }, 10s));
    // The focus returning to the play button shows that the detail page is back in use;
    // openSection() then begins its Back presses from there.
    QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("detailPlayTop"); }, 10s));
}

void TestAppJourney::resumeFromRecent(AppWalk::Fixture &app)
{
    QVERIFY2(openSection(app, 1), qPrintable(app.focusedName()));
    // This id names the row of recently watched movies. It is the application's own, as the
    // provider lists just categories 1 and 2.
    openCategory(app, QStringLiteral("movies_category_"), -990001);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(shot(app, QStringLiteral("j30_movies_recent")));
    // OK on a card in this row goes straight to the player, with no detail page between, so the
    // walk waits for the player at once.
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("moviePlayerScreen")); }, 10s));
    // It starts where it was left, not from the beginning.
    qint64 lowest = -1;
    // The bound of 38000 ms is the least that playMovieToForty() accepts for its jumps. The film
    // was stopped after them, so a right resume is at or beyond it, while one from the beginning
    // would need longer than the 30 s allowed.
    QVERIFY2(app.runRealTime(
                 [&] {
                     const qint64 at = playerPositionMs(app, QStringLiteral("moviePlayerScreen"));
                     // Keeps the smallest real position for the log line below and decides
                     // nothing. Readings of -1, 0 and 40000 leave 40000, as the first two come
                     // from before the film has a position.
                     if (at > 0 && app.item(QStringLiteral("movieVideoSurface")) && (lowest < 0 || at < lowest))
                         lowest = at;
                     return at >= 38000;
                 },
                 30s),
             qPrintable(QString::number(playerPositionMs(app, QStringLiteral("moviePlayerScreen")))));
    qInfo() << "resumed; lowest position seen" << lowest;
    QVERIFY(videoPlaysIn(app, QStringLiteral("movieVideoSurface")));
    (void)shot(app, QStringLiteral("j31_movie_resumed"));
    leavePlayer(app, QStringLiteral("moviePlayerScreen"));
}

void TestAppJourney::seriesRunsOn(AppWalk::Fixture &app)
{
    QVERIFY2(openSection(app, 2), qPrintable(app.focusedName()));
    openCategory(app, QStringLiteral("series_category_"), 7);
    if (QTest::currentTestFailed())
        return;
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("seriesSeasonHeader_0")); }, 10s));
    // The badge is built from the reply to get_series_info, which has one season, so it shows that
    // the details have arrived. On failure the message lists the texts that were there.
    QVERIFY2(textsUnder(app, QStringLiteral("detailBadges")).contains(QStringLiteral("1 Season")),
             qPrintable(textsUnder(app, QStringLiteral("detailBadges")).join(QLatin1Char('|'))));
    QVERIFY2(arrowTo(app, QStringLiteral("seriesSeasonHeader_0")), qPrintable(app.focusedName()));
    app.key(Qt::Key_Return);
    // Opening the season moves the focus to its first episode by itself, and the OK below depends
    // on it.
    QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("seriesEpisodeTile_0_0"); }, 5s));
    QVERIFY(shot(app, QStringLiteral("j40_series_season")));
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("seriesPlayerScreen")); }, 10s));
    QVERIFY(videoPlaysIn(app, QStringLiteral("seriesVideoSurface")));
    // Both episodes are served from the same clip, so the picture cannot show the change from one
    // to the next. This line of text is what the wait below compares.
    const QString first = textOf(app, QStringLiteral("seriesEpisodeLine"));
    (void)shot(app, QStringLiteral("j41_series_playing"));
    // The short episode ends: the next starts by itself.
    QVERIFY2(app.runRealTime([&] { return textOf(app, QStringLiteral("seriesEpisodeLine")) != first; }, 40s),
             qPrintable(first));
    // The line can change before the new episode has a picture, so playing is checked again.
    QVERIFY(videoPlaysIn(app, QStringLiteral("seriesVideoSurface")));
    (void)shot(app, QStringLiteral("j42_series_next"));
    leavePlayer(app, QStringLiteral("seriesPlayerScreen"));
}

void TestAppJourney::search(AppWalk::Fixture &app)
{
    QVERIFY2(openSection(app, 1), qPrintable(app.focusedName()));
    QVERIFY2(AppWalk::searchByRemote(app, QStringLiteral("wind")), qPrintable(app.focusedName()));
    // Of First Flight, Second Wind and Third Act, just the second contains "wind". The query is in
    // lower case, so the match has to ignore case.
    QVERIFY(app.runUntil([&] { return libraryGridCount(app) == 1; }, 10s));
    QVERIFY(shot(app, QStringLiteral("j50_search")));
}

void TestAppJourney::chooseLanguage(AppWalk::Fixture &app, int steps)
{
    // The sign of "steps" gives both the keys and the expected result: 2 means two Downs and a
    // right-to-left layout, -2 two Ups and left to right. This holds as long as the list opens at
    // the current language and Arabic lies two entries below English.
    QVERIFY2(openSection(app, 3), qPrintable(app.focusedName()));
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("settingsLanguageField")); }, 10s));
    QVERIFY2(arrowTo(app, QStringLiteral("settingsLanguageField"), 40), qPrintable(app.focusedName()));
    app.key(Qt::Key_Return);
    for (int i = 0; i < std::abs(steps); ++i)
        app.key(steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    app.key(Qt::Key_Return);
    const Qt::LayoutDirection wanted = steps > 0 ? Qt::RightToLeft : Qt::LeftToRight;
    QVERIFY(app.runUntil([&] { return QGuiApplication::layoutDirection() == wanted; }, 10s));
    QVERIFY(app.screenshot(steps > 0 ? QStringLiteral("j60_settings_ar") : QStringLiteral("j61_settings_en")));
}

void TestAppJourney::accounts(AppWalk::Fixture &app)
{
    QVERIFY2(openSection(app, 3), qPrintable(app.focusedName()));
    // A second account by its get.php link, pasted into the keyboard.
    QVERIFY2(arrowTo(app, QStringLiteral("settingsAddAccountButton"), 40), qPrintable(app.focusedName()));
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("settingsAddAccountTitle")); }, 5s));
    QVERIFY2(arrowTo(app, QStringLiteral("settingsAddAccountModeSegment_1")), qPrintable(app.focusedName()));
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("settingsAddAccountM3u")); }, 5s));
    QVERIFY2(arrowTo(app, QStringLiteral("settingsAddAccountM3u")), qPrintable(app.focusedName()));
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("tvKeyboardPreview")); }, 5s));
    // Set while the keyboard is open, so that the paste goes to its preview. Typing a link of this
    // length with arrows would take far longer.
    QGuiApplication::clipboard()->setText(secondAccountLink(app));
    QTest::keyClick(app.window(), Qt::Key_V, Qt::ControlModifier);
    // Gives the application time to take the pasted text in before Done sends it.
    app.run(300ms);
    QVERIFY(shot(app, QStringLiteral("j70_add_account")));
    // Done sends the dialog: the new account signs in and the application starts over with it.
    QVERIFY(AppWalk::pressDone(app));
    QVERIFY(AppWalk::reachesLauncher(app));
    QVERIFY2(openSection(app, 3), qPrintable(app.focusedName()));
    // A second row appears once both accounts are saved. The new account is the active one at this
    // point, which the check that the first row is enabled relies on.
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("settingsAccountRow_1")); }, 10s));
    QVERIFY(shot(app, QStringLiteral("j71_two_accounts")));

    // Back to the first account: the application starts over with it, its favourite kept.
    const QString firstRow = accountRowOf(app, kUser);
    QVERIFY(!firstRow.isEmpty());
    QVERIFY2(app.item(firstRow)->isEnabled(), "the first account is already the active one");
    // Down the column of remove buttons (the active account's row takes no focus), then across.
    const QString remove = QStringLiteral("settingsRemoveAccount_") + firstRow.back();
    // The button's name is made from the row's last character: "settingsAccountRow_0" leads to
    // "settingsRemoveAccount_0". Nothing is removed here, as no OK is pressed until the focus has
    // moved on to the row.
    QVERIFY2(arrowTo(app, remove, 40), qPrintable(app.focusedName()));
    QVERIFY2(arrowTo(app, firstRow), qPrintable(app.focusedName()));
    app.key(Qt::Key_Return);
    // The question is optional: if it does not come within 2 s, the switch is taken to be under
    // way without it. The waits that follow are the same in both cases.
    if (app.runUntil([&] { return app.focusedName() == QStringLiteral("confirmDialogCancel"); }, 2s)) {
        QVERIFY(arrowTo(app, QStringLiteral("confirmDialogConfirm")));
        app.key(Qt::Key_Return);
    }
    // The settings page has to go before the launcher is looked for, which shows that the
    // application has begun to start over.
    QVERIFY(app.runUntil([&] { return !app.item(QStringLiteral("settingsAccountRow_1")); }, 30s));
    QVERIFY(AppWalk::reachesLauncher(app));
    // reachesLauncher() ends with the focus on the first tile, so OK opens Live TV, where the
    // favourites can be counted.
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return liveFavoriteCount(app) == 1; }, 20s));
    QVERIFY2(openSection(app, 3), qPrintable(app.focusedName()));

    // Clear favourites after the question.
    QVERIFY2(arrowTo(app, QStringLiteral("settingsClearFavoritesButton"), 40), qPrintable(app.focusedName()));
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("confirmDialogCancel"); }, 5s));
    QVERIFY(arrowTo(app, QStringLiteral("confirmDialogConfirm")));
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return !app.shows(QStringLiteral("confirmDialogCancel")); }, 5s));
    QVERIFY(shot(app, QStringLiteral("j72_favorites_cleared")));
    // Live TV no longer lists the channel among its favourites.
    QVERIFY2(openSection(app, 0), qPrintable(app.focusedName()));
    // The count must be exactly 0. While the page does not exist it reads -1, so an unopened Live
    // TV cannot pass for an empty list.
    QVERIFY(app.runUntil([&] { return liveFavoriteCount(app) == 0; }, 10s));
    (void)shot(app, QStringLiteral("j74_live_after_clear"));
    QVERIFY2(openSection(app, 3), qPrintable(app.focusedName()));

    // Log out: the login page, the account still listed there.
    QVERIFY2(arrowTo(app, QStringLiteral("settingsLogoutButton"), 40), qPrintable(app.focusedName()));
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("loginScreen")); }, 20s));
    QVERIFY(shot(app, QStringLiteral("j73_logged_out")));
}

// Search on the on-screen keyboard by taps, then the Action films filtered to a rating of 8 and up.
void TestAppJourney::mobileSearchAndFilter(AppWalk::Fixture &app)
{
    QVERIFY(tapOn(app, QStringLiteral("bottom_nav_1")));
    QVERIFY(tapOn(app, QStringLiteral("librarySearchToggle")));
    QVERIFY(tapOn(app, QStringLiteral("librarySearchBox"), 5s));
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("tvKeyboardPreview")); }, 5s));
    QVERIFY(AppWalk::typeOnScreen(app, QStringLiteral("wind"), AppWalk::Press::Touch));
    QVERIFY(shot(app, QStringLiteral("m50_search_keyboard")));
    QVERIFY(AppWalk::pressDone(app, AppWalk::Press::Touch));
    // The three movies come down to Second Wind, the one title with "wind" in it.
    QVERIFY(app.runUntil([&] { return libraryGridCount(app) == 1; }, 10s));
    QVERIFY(shot(app, QStringLiteral("m51_search")));
    // The toggle ends the search.
    QVERIFY(tapOn(app, QStringLiteral("librarySearchToggle")));
    const bool closed = app.runUntil(
        [&] { return !app.shows(QStringLiteral("librarySearchBox")) && app.shows(QStringLiteral("libraryTitle")); }, 10s);
    (void)shot(app, QStringLiteral("m51b_search_closed"));
    QVERIFY2(closed, qPrintable(QString::number(libraryGridCount(app))));

    QVERIFY(tapOn(app, QStringLiteral("chip_movies_category_1")));
    // Category 1 holds First Flight and Third Act. Seeing both first gives the later fall to one a
    // meaning.
    QVERIFY(app.runUntil([&] { return libraryGridCount(app) == 2; }, 10s));
    QVERIFY(tapOn(app, QStringLiteral("libraryFiltersButton")));
    QVERIFY(tapOn(app, QStringLiteral("libraryFilterRating"), 20s));
    // All ratings, 4+, 6+, 8+.
    QVERIFY(tapOn(app, QStringLiteral("libraryFilterRatingOption_3"), 5s));
    // The chosen option must have reached the field before Apply is tapped, or the old rating
    // could be applied.
    QVERIFY(app.runUntil(
        [&] { return app.item(QStringLiteral("libraryFilterRating"))->property("currentIndex").toInt() == 3; }, 5s));
    (void)shot(app, QStringLiteral("m52_movie_filters"));
    QVERIFY(tapOn(app, QStringLiteral("libraryFilterApply")));
    QVERIFY(app.runUntil([&] { return !app.shows(QStringLiteral("libraryFilterApply")) && libraryGridCount(app) == 1; }, 20s));
    // The count alone would also fit if the wrong film were left, so the remaining card's title is
    // checked.
    QCOMPARE(textsUnder(app, QStringLiteral("libraryCard_0")).contains(QStringLiteral("First Flight")), true);
    QVERIFY(shot(app, QStringLiteral("m53_movies_filtered")));
}

// Arabic from the language field; the next run keeps it; then back to English.
void TestAppJourney::mobileLanguage(AppWalk::Fixture &app, QSize phone)
{
    // A failed check inside the lambda returns from the lambda alone, which is why each use is
    // followed by a look at QTest::currentTestFailed(). Option 2 is Arabic and option 0 English.
    const auto choose = [&](int option, Qt::LayoutDirection wanted) {
        QVERIFY(tapOn(app, QStringLiteral("settingsLanguageField")));
        QVERIFY(tapOn(app, QStringLiteral("settingsLanguageFieldOption_%1").arg(option), 5s));
        QVERIFY(app.runUntil([&] { return QGuiApplication::layoutDirection() == wanted; }, 10s));
    };
    QVERIFY(tapOn(app, QStringLiteral("bottom_nav_3")));
    choose(2, Qt::RightToLeft);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(app.screenshot(QStringLiteral("m60_settings_ar")));
    restart(app, phone);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    QVERIFY(app.screenshot(QStringLiteral("m61_launcher_ar")));
    QVERIFY(tapOn(app, QStringLiteral("startup_section_1")));
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("libraryCard_0")); }, 20s));
    QVERIFY(app.screenshot(QStringLiteral("m62_movies_ar")));
    QVERIFY(tapOn(app, QStringLiteral("bottom_nav_3")));
    choose(0, Qt::LeftToRight);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(app.screenshot(QStringLiteral("m63_settings_en")));
}

// A second account by its get.php link, then back to the first, whose favourite is kept.
void TestAppJourney::mobileAccounts(AppWalk::Fixture &app)
{
    // Begins on the settings page, which mobileLanguage() leaves open; it does not go there by
    // itself.
    QVERIFY(tapOn(app, QStringLiteral("settingsAddAccountButton")));
    QVERIFY(tapOn(app, QStringLiteral("settingsAddAccountModeSegment_1"), 5s));
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("settingsAddAccountM3u")); }, 5s));
    // fill() sends real key presses one character at a time, so the link must consist of Latin-1
    // characters.
    AppWalk::fill(app, QStringLiteral("settingsAddAccountM3u"), secondAccountLink(app));
    QVERIFY(shot(app, QStringLiteral("m70_add_account")));
    QVERIFY(tapOn(app, QStringLiteral("settingsAddAccountSubmit")));
    QVERIFY(AppWalk::reachesLauncher(app));
    QVERIFY(tapOn(app, QStringLiteral("startup_section_3")));
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("settingsAccountRow_1")); }, 10s));
    QVERIFY(shot(app, QStringLiteral("m71_two_accounts")));

    const QString firstRow = accountRowOf(app, kUser);
    QVERIFY(!firstRow.isEmpty());
    QVERIFY2(app.item(firstRow)->isEnabled(), "the first account is already the active one");
    QVERIFY(tapOn(app, firstRow));
    if (app.runUntil([&] { return app.shows(QStringLiteral("confirmDialogConfirm")); }, 2s))
        QVERIFY(tapOn(app, QStringLiteral("confirmDialogConfirm")));
    QVERIFY(AppWalk::reachesLauncher(app));
    QVERIFY(tapOn(app, QStringLiteral("startup_section_0")));
    // The favourite was added under the first account in this profile. Finding one again shows
    // that adding and using a second account left the first one's data in place.
    QVERIFY(app.runUntil([&] { return liveFavoriteCount(app) == 1; }, 20s));
}

void TestAppJourney::restart(AppWalk::Fixture &app, QSize size)
{
    // Let the stores finish what they write, then a new run over the same profile.
    app.run(2s);
    app.stop();
    QVERIFY(app.start(size));
    QVERIFY(AppWalk::reachesLauncher(app));
    // The mode question belongs to the first start; its absence shows that the answer was kept in
    // the profile. This step needs a saved account too, as it waits for the launcher and not for
    // the login page.
    QVERIFY(!app.item(QStringLiteral("appUiModeSelectionScreen")));
}

void TestAppJourney::tvByRemote_data()
{
    QTest::addColumn<bool>("arabic");
    // The row names are part of the CTest entries at the top of the file, so a renamed row has to
    // be renamed there as well.
    QTest::newRow("en") << false;
    QTest::newRow("ar") << true;
}

void TestAppJourney::tvByRemote()
{
    QFETCH(bool, arabic);
    m_arabic = arabic;
    // One test object serves all rows in a process, so a failure set by an earlier walk would
    // otherwise still apply.
    m_provider = {};
    // Declared before the fixture and so destroyed after it: the folder is still there while the
    // application shuts down.
    TestSupport::TempFolder profile;
    AppWalk::Fixture app(profile.path());
    // Installed before the start, so that the first request already meets the provider.
    app.server().setHandler([this](const RecordedRequest &r) { return m_provider.answer(r); });
    QVERIFY(app.start({1920, 1080}));
    signInByRemote(app);
    if (QTest::currentTestFailed())
        return;
    const QSize tv(1920, 1080);
    // Runs a step unless something has already failed and tells whether the walk may go on. Joined
    // with ||, the first failing step stops the rest, which would otherwise add failures that say
    // nothing new.
    const auto step = [&](const std::function<void()> &walk) {
        if (!QTest::currentTestFailed())
            walk();
        return !QTest::currentTestFailed();
    };
    // A new run over the same profile: the mode and the account are kept.
    if (!step([&] { restart(app, tv); }) || !step([&] { liveTv(app); }) || !step([&] { playMovieToForty(app); }))
        return;
    // The next run keeps the favourite and the movie's place.
    if (!step([&] { restart(app, tv); }))
        return;
    // The restart ended on the first tile, so OK opens Live TV. The count proves that the
    // favourite came from the profile, since this run has added none.
    app.key(Qt::Key_Return);
    QVERIFY(app.runUntil([&] { return liveFavoriteCount(app) == 1; }, 20s));
    if (!step([&] { resumeFromRecent(app); }) || !step([&] { seriesRunsOn(app); }) || !step([&] { search(app); }))
        return;
    // The other language is kept by the next run; then back.
    const int toOther = arabic ? -2 : 2;
    if (!step([&] { chooseLanguage(app, toOther); }) || !step([&] { restart(app, tv); }))
        return;
    // The opposite of the direction that the walk started in: the English row expects right to
    // left here, the Arabic row left to right.
    QCOMPARE(QGuiApplication::layoutDirection(), arabic ? Qt::LeftToRight : Qt::RightToLeft);
    if (!step([&] { chooseLanguage(app, -toOther); }))
        return;
    // Last, because it clears the favourites and logs out, which the other steps could not start
    // from.
    accounts(app);
}

void TestAppJourney::mobileByTouch()
{
    using AppWalk::rowOf;
    m_arabic = false;
    m_provider = {};
    TestSupport::TempFolder profile;
    AppWalk::Fixture app(profile.path());
    app.server().setHandler([this](const RecordedRequest &r) { return m_provider.answer(r); });
    const QSize phone(412, 915);
    QVERIFY(app.start(phone));
    // Shortens the calls by binding the application. The leading :: is needed because the lambda
    // has the same name as the function that it calls.
    const auto tapOn = [&](const QString &name, std::chrono::milliseconds wait = 10s) {
        return ::tapOn(app, name, wait);
    };

    // First start: the phone card, then the sign-in form.
    QVERIFY(tapOn(QStringLiteral("app_mode_mobile"), 20s));
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("login_server_field")); }, 30s));
    QVERIFY(shot(app, QStringLiteral("m02_login")));
    AppWalk::fill(app, QStringLiteral("login_server_field"), app.server().baseUrl());
    AppWalk::fill(app, QStringLiteral("login_username_field"), kUser);
    AppWalk::fill(app, QStringLiteral("login_password_field"), kPassword);
    QVERIFY(tapOn(QStringLiteral("login_submit")));
    QVERIFY(AppWalk::reachesLauncher(app));
    QVERIFY(shot(app, QStringLiteral("m03_launcher")));
    // Starting again straight after the sign-in checks that the mode and the account survive on
    // their own, before there is other data in the profile.
    restart(app, phone);
    if (QTest::currentTestFailed())
        return;

    // Live TV: the first channel plays; a tap on News and on the other channel zaps; a long
    // press adds it to the favourites; a tap on the picture opens fullscreen, back closes it.
    QVERIFY(tapOn(QStringLiteral("startup_section_0")));
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("mobileChannelList")); }, 20s));
    QVERIFY(videoPlaysIn(app, QStringLiteral("liveVideoView")));
    QVERIFY(shot(app, QStringLiteral("m10_live")));
    QObject *state = app.item(QStringLiteral("section_page_0"))->property("screenState").value<QObject *>();
    QVERIFY(state);
    QQuickItem *chips = app.item(QStringLiteral("mobileCategoryChips"));
    // The chips are filled after the page shows, so the walk waits for the row and then looks it
    // up again for the tap.
    QVERIFY(app.runUntil([&] { return rowOf(chips, "categoryId", QStringLiteral("3")) != nullptr; }, 5s));
    app.click(rowOf(chips, "categoryId", QStringLiteral("3")));
    QQuickItem *list = app.item(QStringLiteral("mobileChannelList"));
    QVERIFY(app.runUntil([&] { return rowOf(list, "channelId", QStringLiteral("xtream:32")) != nullptr; }, 5s));
    app.click(rowOf(list, "channelId", QStringLiteral("xtream:32")));
    QVERIFY(app.runUntil([&] { return state->property("selectedChannelName").toString() == QStringLiteral("Bravo News"); }, 10s));
    QVERIFY(videoPlaysIn(app, QStringLiteral("liveVideoView")));
    // Pressed on the channel that is already playing, and the row is searched for anew, since a
    // pointer kept from before the zap may no longer be valid.
    AppWalk::longPress(app, rowOf(list, "channelId", QStringLiteral("xtream:32")));
    QVERIFY(tapOn(QStringLiteral("favoriteSheetAction"), 5s));
    QVERIFY(app.runUntil([&] { return liveFavoriteCount(app) == 1; }, 5s));
    QVERIFY(shot(app, QStringLiteral("m11_live_favorite")));
    QVERIFY(tapOn(QStringLiteral("liveVideoView")));
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("fullscreenPlayerPage")); }, 10s));
    QVERIFY(videoPlaysIn(app, QStringLiteral("fullscreenVideoView")));
    (void)shot(app, QStringLiteral("m12_live_fullscreen"));
    app.key(Qt::Key_Back);
    QVERIFY(app.runUntil([&] { return !app.item(QStringLiteral("fullscreenPlayerPage")); }, 10s));

    // Movies: the Action chip, the movie's page, play, forward to about 40 s, leave after the question.
    QVERIFY(tapOn(QStringLiteral("bottom_nav_1")));
    QVERIFY(tapOn(QStringLiteral("chip_movies_category_1")));
    (void)shot(app, QStringLiteral("m13_movies_action"));
    QVERIFY(tapOn(QStringLiteral("libraryCard_0")));
    QVERIFY(tapOn(QStringLiteral("detailPlayTop")));
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("moviePlayerScreen")); }, 10s));
    QVERIFY(videoPlaysIn(app, QStringLiteral("movieVideoSurface")));
    for (int i = 0; i < 4; ++i) {
        // The controls may hide between two jumps. A tap on the picture brings them back, and it
        // is sent just when they are hidden, as a tap with them showing could do something else.
        if (!app.shows(QStringLiteral("movie_forward")))
            app.click(app.item(QStringLiteral("movieVideoSurface")));
        const qint64 before = playerPositionMs(app, QStringLiteral("moviePlayerScreen"));
        QVERIFY(tapOn(QStringLiteral("movie_forward"), 5s));
        QVERIFY(app.runRealTime([&] { return playerPositionMs(app, QStringLiteral("moviePlayerScreen")) >= before + 9000; }, 15s));
    }
    (void)shot(app, QStringLiteral("m20_movie_forty"));
    app.key(Qt::Key_Back);
    QVERIFY(tapOn(QStringLiteral("playerExitConfirm"), 5s));
    QVERIFY(app.runUntil([&] { return !app.item(QStringLiteral("moviePlayerScreen")); }, 10s));

    // A new run keeps the favourite and the place: Recently watched resumes there.
    restart(app, phone);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(tapOn(QStringLiteral("startup_section_0")));
    QVERIFY(app.runUntil([&] { return liveFavoriteCount(app) == 1; }, 20s));
    QVERIFY(tapOn(QStringLiteral("bottom_nav_1")));
    QVERIFY(tapOn(QStringLiteral("chip_movies_category_-990001")));
    QVERIFY(tapOn(QStringLiteral("libraryCard_0")));
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("moviePlayerScreen")); }, 10s));
    // The same bound as in the TV walk: four jumps of about 10 s put the saved place beyond 38 s,
    // which a start from the beginning would not reach within the 30 s allowed.
    QVERIFY2(app.runRealTime([&] { return playerPositionMs(app, QStringLiteral("moviePlayerScreen")) >= 38000; }, 30s),
             qPrintable(QString::number(playerPositionMs(app, QStringLiteral("moviePlayerScreen")))));
    QVERIFY(videoPlaysIn(app, QStringLiteral("movieVideoSurface")));
    app.key(Qt::Key_Back);
    QVERIFY(tapOn(QStringLiteral("playerExitConfirm"), 5s));
    QVERIFY(app.runUntil([&] { return !app.item(QStringLiteral("moviePlayerScreen")); }, 10s));

    // Series: the season, the first episode, the next starts by itself.
    QVERIFY(tapOn(QStringLiteral("bottom_nav_2")));
    QVERIFY(tapOn(QStringLiteral("chip_series_category_7")));
    QVERIFY(tapOn(QStringLiteral("libraryCard_0")));
    QVERIFY(tapOn(QStringLiteral("seriesSeasonHeader_0")));
    QVERIFY(tapOn(QStringLiteral("seriesEpisodeTile_0_0")));
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("seriesPlayerScreen")); }, 10s));
    QVERIFY(videoPlaysIn(app, QStringLiteral("seriesVideoSurface")));
    const QString first = textOf(app, QStringLiteral("seriesEpisodeLine"));
    QVERIFY2(app.runRealTime([&] { return textOf(app, QStringLiteral("seriesEpisodeLine")) != first; }, 40s),
             qPrintable(first));
    app.key(Qt::Key_Back);
    QVERIFY(tapOn(QStringLiteral("playerExitConfirm"), 5s));
    QVERIFY(app.runUntil([&] { return !app.item(QStringLiteral("seriesPlayerScreen")); }, 10s));

    // Leaves the series' own page, as mobileSearchAndFilter() begins with a tap on the bottom
    // navigation.
    app.key(Qt::Key_Back);
    mobileSearchAndFilter(app);
    if (QTest::currentTestFailed())
        return;
    mobileLanguage(app, phone);
    if (QTest::currentTestFailed())
        return;
    mobileAccounts(app);
    if (QTest::currentTestFailed())
        return;

    // Settings: log out.
    QVERIFY(tapOn(QStringLiteral("bottom_nav_3")));
    QVERIFY(app.runUntil([&] { return app.item(QStringLiteral("settingsLogoutButton")); }, 10s));
    QVERIFY(tapOn(QStringLiteral("settingsLogoutButton")));
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("loginScreen")); }, 20s));
    QVERIFY(shot(app, QStringLiteral("m40_logged_out")));
}

void TestAppJourney::failingProvider_data()
{
    QTest::addColumn<bool>("mobile");
    QTest::newRow("tv") << false;
    QTest::newRow("mobile") << true;
}

void TestAppJourney::failingProvider()
{
    QFETCH(bool, mobile);
    m_arabic = false;
    m_provider = {};
    TestSupport::TempFolder profile;
    AppWalk::Fixture app(profile.path());
    app.server().setHandler([this](const RecordedRequest &r) { return m_provider.answer(r); });
    // Puts the account in the profile before the start, so this walk skips the login form. The
    // mode question still comes, as the profile holds no answer to it.
    app.seedAccount();
    const QSize size = mobile ? QSize(412, 915) : QSize(1920, 1080);
    const QString prefix = mobile ? QStringLiteral("m") : QStringLiteral("j");
    // OK on the named item by the remote's arrows, or a tap on a phone.
    const auto choose = [&](const QString &name) {
        if (mobile)
            return tapOn(app, name, 5s);
        if (!app.runUntil([&] { return app.shows(name); }, 5s))
            return false;
        // arrowTo() gives up at once if no named item has the focus, so one Down is sent first to
        // bring the focus onto the page.
        if (AppWalk::focusedNamed(app) == nullptr)
            app.key(Qt::Key_Down);
        if (!arrowTo(app, name))
            return false;
        app.key(Qt::Key_Return);
        return true;
    };
    QVERIFY(app.start(size));
    QVERIFY(app.runUntil([&] { return app.focusedName() == QStringLiteral("app_mode_tv"); }, 20s));
    if (mobile)
        QVERIFY(tapOn(app, QStringLiteral("app_mode_mobile")));
    else
        app.key(Qt::Key_Return);

    // The start-up synchronisation meets a 500 on the movies: the launcher says the server
    // failed (not the connection) and offers Retry.
    m_provider.failure = JourneyProvider::Failure::ServerError;
    // Limiting the failure to the movie list lets the sign-in and the other lists succeed, so the
    // error comes from the middle of the synchronisation.
    m_provider.failingAction = QStringLiteral("get_vod_streams");
    const auto syncError = [&] { return app.shows(QStringLiteral("syncErrorDetail")); };
    QVERIFY(app.runUntil(syncError, 90s));
    // Compared by its start, which leaves room for further detail after the message.
    QVERIFY2(textOf(app, QStringLiteral("syncErrorDetail"))
                 .startsWith(QStringLiteral("Server error (HTTP 500). The server could not handle the request.")),
             qPrintable(textOf(app, QStringLiteral("syncErrorDetail"))));
    QVERIFY(shot(app, prefix + QStringLiteral("80_sync_500")));

    // Retry while the series now hang: the wait ends with the time-out's message.
    m_provider.failure = JourneyProvider::Failure::Hang;
    m_provider.failingAction = QStringLiteral("get_series");
    QVERIFY2(choose(QStringLiteral("retryStartupSync")), qPrintable(app.focusedName()));
    // The earlier error has to go first, or the next wait would be met at once by the message
    // still on the screen.
    QVERIFY(app.runUntil([&] { return !syncError(); }, 10s));
    // The limit is wide because the application's own time-out has to run out before the message
    // can show.
    QVERIFY(app.runUntil(syncError, 300s));
    QVERIFY2(textOf(app, QStringLiteral("syncErrorDetail")).startsWith(QStringLiteral("Loading took too long.")),
             qPrintable(textOf(app, QStringLiteral("syncErrorDetail"))));
    QVERIFY(shot(app, prefix + QStringLiteral("81_sync_hang")));

    // The provider answers again: Retry finishes the synchronisation.
    m_provider = {};
    // Retry is enough here: the synchronisation completes in the same run, without a restart or a
    // new sign-in.
    QVERIFY2(choose(QStringLiteral("retryStartupSync")), qPrintable(app.focusedName()));
    QVERIFY(AppWalk::reachesLauncher(app));
    QVERIFY(shot(app, prefix + QStringLiteral("82_sync_recovered")));

    // The next run finds the account expired: the login page says so and lists it; once the
    // provider accepts it again, choosing it signs in.
    m_provider.failure = JourneyProvider::Failure::Expired;
    // Done by hand rather than through restart(), which expects the launcher, while this run has
    // to stop at the login page.
    app.run(2s);
    app.stop();
    QVERIFY(app.start(size));
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("loginGateMessage")); }, 60s));
    QCOMPARE(textOf(app, QStringLiteral("loginGateMessage")),
             QStringLiteral("Your IPTV account has expired or is disabled."));
    QVERIFY(app.runUntil([&] { return app.shows(QStringLiteral("saved_account_switch_0")); }, 5s));
    QVERIFY(shot(app, prefix + QStringLiteral("83_expired")));
    m_provider = {};
    // The account is chosen from the saved list and no password is typed, so its credentials must
    // have outlived the refused start.
    QVERIFY2(choose(QStringLiteral("saved_account_switch_0")), qPrintable(app.focusedName()));
    QVERIFY(AppWalk::reachesLauncher(app));
}

int main(int argc, char **argv)
{
    // The graphics API has to be chosen before the first Quick window sets up its rendering; a
    // later call would have no effect on it.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // Qt reads this attribute while the application object is constructed, so it must be set
    // before the line below.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestAppJourney test;
    // The arguments go to QTest, which is how a CTest entry such as "tvByRemote:en" runs a single
    // function and row.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gl_app_journey.moc"
