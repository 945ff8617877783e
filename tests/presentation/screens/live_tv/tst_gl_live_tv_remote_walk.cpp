// The Live TV screen driven by the remote only, as real key events to a real OpenGL window
// (Xvfb) with real libmpv and HLS clips made by ffmpeg: the cursor through categories and
// channels, OK plays, a second OK opens the fullscreen page with a moving picture of the same
// player, Up and Down zap there, back returns with the focus restored; a channel is added to and
// removed from the favourites through the favourite key and its sheet; a search typed on the
// on-screen keyboard narrows the channels.

#include "live_screen_fixture.h"

#include "performance/low_end_network_image.h"
#include "presentation/controllers/live_tv_controller.h"
#include "presentation/localization/key_translator.h"
#include "presentation/navigation/app_navigator.h"
#include "presentation/screens/live_tv/live_tv_screen_state.h"
#include "support/media_clips.h"
#include "support/quick_test_host.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QTest>

#include <clocale>
#include <functional>

#include "qml_module_import.h"

namespace {

LiveTvScreenState *stateOf(const QuickTestHost &host)
{
    QQuickItem *screen = host.item(QStringLiteral("screen"));
    return screen ? qobject_cast<LiveTvScreenState *>(screen->property("screenState").value<QObject *>()) : nullptr;
}

LiveTvController *controllerOf(const QuickTestHost &host)
{
    QQuickItem *screen = host.item(QStringLiteral("screen"));
    return screen ? qobject_cast<LiveTvController *>(screen->property("liveController").value<QObject *>()) : nullptr;
}

// Waits by wall time, processing events.
bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

// The picture in the middle of `item`: not black.
bool showsPicture(const QImage &frame, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() * 0.6));
    int lit = 0;
    for (int dx = -40; dx <= 40; dx += 10) {
        const QColor c = TestSupport::colourAt(frame, centre + QPointF(dx, 0));
        if (c.red() + c.green() + c.blue() > 120)
            ++lit;
    }
    return lit >= 5;
}

QImage cropOf(const QImage &frame, QQuickItem *item)
{
    const QRectF r = item->mapRectToScene(QRectF(0, item->height() * 0.3, item->width(), item->height() * 0.5));
    const qreal scale = frame.devicePixelRatio();
    return frame.copy(QRectF(r.topLeft() * scale, r.size() * scale).toRect());
}

// The delegate of `list` whose `property` is `value`.
bool shown(const QuickTestHost &host, const QString &name)
{
    QQuickItem *item = host.item(name);
    return item && item->isVisible() && item->width() > 0;
}

QQuickItem *rowOf(QQuickItem *list, const char *property, const QString &value)
{
    if (!list)
        return nullptr;
    for (QQuickItem *child : list->childItems()) {
        if (child->isVisible() && child->property(property).toString() == value)
            return child;
        if (QQuickItem *found = rowOf(child, property, value))
            return found;
    }
    return nullptr;
}

QPoint centreOf(QQuickItem *item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }

void tap(const QuickTestHost &host, QQuickItem *item)
{
    QTest::mouseClick(host.view(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
}

void longPress(const QuickTestHost &host, QQuickItem *item)
{
    QTest::mousePress(host.view(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
    QTest::qWait(1500);
    QTest::mouseRelease(host.view(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
}

} // namespace

class TestGlLiveTvRemoteWalk : public QObject {
    Q_OBJECT

private:
    QMap<QString, QByteArray> m_clip;
    std::unique_ptr<KeyTranslator> m_translator;

    // Three channels (two in News, one in Sports), each the HLS clip.
    void serveChannels(LiveScreenFixture &fixture)
    {
        QList<LiveM3uEntry> entries;
        const QStringList names{QStringLiteral("Alpha News"), QStringLiteral("Bravo News"),
                                QStringLiteral("Charlie Sports")};
        for (int i = 0; i < names.size(); ++i) {
            const QString url = fixture.serveHls(QStringLiteral("/ch%1/").arg(i), m_clip);
            entries.append({names.at(i), i < 2 ? QStringLiteral("News") : QStringLiteral("Sports"), url});
        }
        fixture.servePlaylist(liveM3u(entries));
    }

    void useArabic(bool on)
    {
        if (m_translator) {
            QCoreApplication::removeTranslator(m_translator.get());
            m_translator.reset();
        }
        if (on) {
            m_translator = std::make_unique<KeyTranslator>();
            m_translator->setTranslations(buildTranslationMap(AppLanguage::ar));
            QCoreApplication::installTranslator(m_translator.get());
        }
    }

private slots:
    void initTestCase()
    {
        std::setlocale(LC_NUMERIC, "C");
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            QSKIP("ffmpeg is needed to make the test clips");
        // 30 s of a moving test picture with sound, 160x90, as HLS in 1 s segments.
        m_clip = TestSupport::makeHls({QStringLiteral("testsrc2=s=160x90:r=25"), 30, true, false});
        QVERIFY(m_clip.contains(QStringLiteral("index.m3u8")) && m_clip.contains(QStringLiteral("seg10.ts")));
    }

    void cleanup() { useArabic(false); }

    void remoteOnly_data()
    {
        QTest::addColumn<bool>("arabic");
        QTest::newRow("english") << false;
        QTest::newRow("arabic") << true;
    }

    void remoteOnly()
    {
        QFETCH(bool, arabic);
        useArabic(arabic);
        // The columns run from the start side: Left and Right swap in the mirrored layout.
        const int towardsStart = arabic ? Qt::Key_Right : Qt::Key_Left;
        const int towardsEnd = arabic ? Qt::Key_Left : Qt::Key_Right;
        const QString suffix = arabic ? QStringLiteral("_ar") : QString();
        LiveScreenFixture fixture;
        serveChannels(fixture);

        QuickTestHost host(liveScreenNavigatorHostQml(true, arabic), {1920, 1080});
        QVERIFY2(host.root(), qPrintable(host.errors()));
        installLowEndNetworkImage(*host.view()->engine());
        if (host.view()->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("no OpenGL");
        LiveTvScreenState *state = stateOf(host);
        LiveTvController *live = controllerOf(host);
        QVERIFY(state && live);
        QVERIFY(waitFor([&] { return state->bodyKind() == LiveTvScreenState::Layout; }, 15000));
        // Autoplay starts the first channel; the column has no "all", so the favourites folder
        // takes the selection.
        QVERIFY(waitFor([&] { return live->isVideoVisible(); }, 20000));
        QVERIFY(waitFor([&] { return live->selectedCategoryId() == QStringLiteral("__favorites__"); }, 5000));
        QVERIFY(waitFor([&] { return host.focusedName() == QStringLiteral("playerSurface"); }, 5000));

        // Left twice: the channels, then the categories; the cursor moves, the selection does not.
        host.key(towardsStart);
        QCOMPARE(host.focusedName(), QStringLiteral("tvChannelsPanel"));
        host.key(towardsStart);
        QCOMPARE(host.focusedName(), QStringLiteral("tvCategoriesPanel"));
        host.key(Qt::Key_Down);
        QCOMPARE(state->cursor().categoryCursorId(), std::optional<QString>(QStringLiteral("news")));
        QCOMPARE(live->selectedCategoryId(), QStringLiteral("__favorites__"));
        host.screenshot(QStringLiteral("live_tv_walk_cursor") + suffix);
        host.key(Qt::Key_Return);
        QVERIFY(waitFor([&] { return live->selectedCategoryId() == QStringLiteral("news"); }, 3000));

        // Right into the channels: the cursor is on the playing channel; Down, OK plays Bravo.
        host.key(towardsEnd);
        QCOMPARE(host.focusedName(), QStringLiteral("tvChannelsPanel"));
        host.key(Qt::Key_Down);
        QCOMPARE(live->selectedChannelId().contains(QStringLiteral("alpha")), true);
        host.key(Qt::Key_Return);
        QVERIFY(waitFor([&] { return state->selectedChannelName() == QStringLiteral("Bravo News"); }, 3000));
        QVERIFY(waitFor([&] { return live->isVideoVisible(); }, 20000));
        VideoPlayerController *previewHandle = live->activeVideoControllerObject();
        QVERIFY(previewHandle);

        // The second OK on the playing channel opens the fullscreen page on the same handle.
        host.key(Qt::Key_Return);
        auto *flow = qobject_cast<AppNavigator *>(host.item(QStringLiteral("flow")));
        QVERIFY(flow);
        QVERIFY(waitFor([&] { return flow->depth() == 2; }, 3000));
        QQuickItem *page = host.item(QStringLiteral("fullscreenPlayerPage"));
        QVERIFY(page);
        QCOMPARE(page->property("controller").value<QObject *>(), static_cast<QObject *>(previewHandle));
        QQuickItem *fullscreenVideo = host.item(QStringLiteral("fullscreenVideoView"));
        QVERIFY(fullscreenVideo);
        QVERIFY(waitFor([&] { return showsPicture(host.view()->grabWindow(), fullscreenVideo); }, 10000));
        const QImage first = cropOf(host.view()->grabWindow(), fullscreenVideo);
        QVERIFY(waitFor([&] { return cropOf(host.view()->grabWindow(), fullscreenVideo) != first; }, 5000));
        host.screenshot(QStringLiteral("live_tv_walk_fullscreen") + suffix);
        // The control pill keeps clear of the top bar's name, and the name starts at the layout's
        // start edge (the right one in Arabic).
        QQuickItem *pill = host.item(QStringLiteral("fullscreenControls"));
        auto *fullscreenName = page->findChild<QQuickItem *>(QStringLiteral("topBarName"));
        QVERIFY(pill && fullscreenName && !fullscreenName->childItems().isEmpty());
        QVERIFY(!pill->mapRectToScene(pill->boundingRect())
                     .intersects(fullscreenName->mapRectToScene(fullscreenName->boundingRect())));
        const QQuickItem *nameLabel = fullscreenName->childItems().constFirst();
        QCOMPARE(nameLabel->property("effectiveHorizontalAlignment").toInt(),
                 int(arabic ? Qt::AlignRight : Qt::AlignLeft));

        // Down zaps to the next visible channel (wrapping), Up back.
        host.key(Qt::Key_Down);
        QVERIFY(waitFor([&] { return state->selectedChannelName() == QStringLiteral("Alpha News"); }, 3000));
        host.key(Qt::Key_Up);
        QVERIFY(waitFor([&] { return state->selectedChannelName() == QStringLiteral("Bravo News"); }, 3000));
        QVERIFY(waitFor([&] { return live->isVideoVisible(); }, 20000));

        // Back closes the page; the channel list has the focus again, the cursor on Bravo.
        host.key(Qt::Key_Escape);
        QVERIFY(waitFor([&] { return flow->depth() == 1; }, 3000));
        QVERIFY(waitFor([&] { return host.focusedName() == QStringLiteral("tvChannelsPanel"); }, 3000));
        QCOMPARE(state->cursor().channelCursorId(), live->state().selectedChannelId);
        QVERIFY(!state->isTvFullscreenOpen());

        // The favourite key opens the sheet for the cursor channel; OK adds it.
        host.key(Qt::Key_Info);
        QVERIFY(waitFor([&] { return host.focusedName() == QStringLiteral("favoriteSheetAction"); }, 3000));
        QCOMPARE(host.item(QStringLiteral("favoriteSheetTitle"))->property("text").toString(),
                 QStringLiteral("Bravo News"));
        // The sheet mirrors with the layout: its Latin title starts at the right in Arabic.
        QCOMPARE(host.item(QStringLiteral("favoriteSheetTitle"))->property("effectiveHorizontalAlignment").toInt(),
                 int(arabic ? Qt::AlignRight : Qt::AlignLeft));
        host.screenshot(QStringLiteral("live_tv_walk_favorite_sheet") + suffix);
        host.key(Qt::Key_Return);
        QVERIFY(waitFor([&] { return live->favoriteChannelCount() == 1; }, 5000));
        QVERIFY(state->isSelectedChannelFavorite());
        QVERIFY(waitFor([&] { return host.focusedName() == QStringLiteral("tvChannelsPanel"); }, 3000));

        // The favourites folder shows it.
        host.key(towardsStart);
        host.key(Qt::Key_Up);
        QCOMPARE(state->cursor().categoryCursorId(), std::optional<QString>(QStringLiteral("__favorites__")));
        host.key(Qt::Key_Return);
        QVERIFY(waitFor([&] { return live->selectedCategoryId() == QStringLiteral("__favorites__"); }, 3000));
        QCOMPARE(state->channels()->rowCount(), 1);
        QCOMPARE(state->channels()->channels().first().name(), QStringLiteral("Bravo News"));
        host.screenshot(QStringLiteral("live_tv_walk_favorites") + suffix);

        // And removes it again.
        host.key(towardsEnd);
        host.key(Qt::Key_Info);
        QVERIFY(waitFor([&] { return host.focusedName() == QStringLiteral("favoriteSheetAction"); }, 3000));
        host.key(Qt::Key_Return);
        QVERIFY(waitFor([&] { return live->favoriteChannelCount() == 0; }, 5000));
        QVERIFY(waitFor([&] { return state->channels()->rowCount() == 0; }, 3000));
        QVERIFY2(waitFor([&] { return host.focusedName() == QStringLiteral("tvChannelsPanel"); }, 3000),
                 qPrintable(host.focusedName()));

        // Search: the search entry opens the keyboard; "alpha" typed and submitted narrows the
        // channels to one, with the focus on the results.
        host.key(towardsStart);
        QVERIFY(waitFor([&] { return host.focusedName() == QStringLiteral("tvCategoriesPanel"); }, 3000));
        host.key(Qt::Key_Up);
        QCOMPARE(state->cursor().categoryCursorId(), std::optional<QString>(QStringLiteral("__live_tv_search__")));
        host.key(Qt::Key_Return);
        QVERIFY(waitFor(
            [&] {
                return host.item(QStringLiteral("tvKeyboardPreview")) != nullptr
                       && host.focusedName().startsWith(QStringLiteral("key_"));
            },
            3000));
        for (const QChar c : QStringLiteral("alpha"))
            host.key(Qt::Key_A + (c.unicode() - 'a'), Qt::NoModifier, QString(c));
        if (arabic) {
            // Back cancels the keyboard: the box keeps the typed text, nothing is searched.
            QTest::qWait(200);
            host.screenshot(QStringLiteral("live_tv_walk_search_keyboard") + suffix);
            host.key(Qt::Key_Escape);
            QVERIFY(waitFor([&] { return host.focusedName() == QStringLiteral("liveSearchBox"); }, 3000));
            QVERIFY(!state->isSearchKeyboardOpen());
            QVERIFY(!state->searchInput().isEmpty());
            QVERIFY(live->searchQuery().isEmpty());
            host.screenshot(QStringLiteral("live_tv_walk_search") + suffix);
            host.key(Qt::Key_Escape);
            QVERIFY(waitFor([&] { return !state->isSearchMode(); }, 3000));
            QVERIFY(waitFor([&] { return host.focusedName() == QStringLiteral("tvCategoriesPanel"); }, 3000));
            return;
        }
        for (int i = 0; i < 8 && !host.focusedName().startsWith(QStringLiteral("tvKeyboard")); ++i)
            host.key(Qt::Key_Down);
        for (int i = 0; i < 3 && host.focusedName() != QStringLiteral("tvKeyboardDone"); ++i)
            host.key(towardsEnd);
        QCOMPARE(host.focusedName(), QStringLiteral("tvKeyboardDone"));
        host.screenshot(QStringLiteral("live_tv_walk_search_keyboard") + suffix);
        host.key(Qt::Key_Return);
        QVERIFY(waitFor([&] { return live->searchQuery() == QStringLiteral("alpha"); }, 3000));
        QVERIFY(waitFor([&] { return state->channels()->rowCount() == 1; }, 3000));
        QCOMPARE(state->channels()->channels().first().name(), QStringLiteral("Alpha News"));
        QVERIFY(waitFor([&] { return host.focusedName() == QStringLiteral("tvChannelsPanel"); }, 3000));
        QCOMPARE(host.item(QStringLiteral("liveSearchText"))->property("text").toString(), QStringLiteral("alpha"));
        host.screenshot(QStringLiteral("live_tv_walk_search") + suffix);

        // Back ends the search and focuses the categories.
        host.key(Qt::Key_Escape);
        QVERIFY(waitFor([&] { return live->searchQuery().isEmpty(); }, 3000));
        QVERIFY(waitFor([&] { return host.focusedName() == QStringLiteral("tvCategoriesPanel"); }, 3000));
    }

    void mobileTouches_data()
    {
        QTest::addColumn<bool>("arabic");
        QTest::newRow("english") << false;
        QTest::newRow("arabic") << true;
    }

    // The phone layout by touch: a long press opens the favourite sheet, the favourites chip
    // shows the channel, the search box opens the on-screen keyboard, a tap on the preview opens
    // the fullscreen page on the same handle.
    void mobileTouches()
    {
        QFETCH(bool, arabic);
        useArabic(arabic);
        const QString suffix = arabic ? QStringLiteral("_ar") : QString();
        LiveScreenFixture fixture;
        serveChannels(fixture);
        QuickTestHost host(liveScreenNavigatorHostQml(false, arabic), {412, 915});
        QVERIFY2(host.root(), qPrintable(host.errors()));
        installLowEndNetworkImage(*host.view()->engine());
        if (host.view()->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("no OpenGL");
        LiveTvScreenState *state = stateOf(host);
        LiveTvController *live = controllerOf(host);
        QVERIFY(state && live);
        QVERIFY(waitFor([&] { return state->bodyKind() == LiveTvScreenState::Layout; }, 15000));
        QVERIFY(!state->tvLayout());
        QVERIFY(waitFor([&] { return live->isVideoVisible(); }, 20000));
        QQuickItem *list = host.item(QStringLiteral("mobileChannelList"));
        QVERIFY(waitFor([&] { return rowOf(list, "channelId", state->selectedChannelId()) != nullptr; }, 5000));
        host.screenshot(QStringLiteral("live_tv_walk_mobile") + suffix);

        // A long press on Bravo: the sheet; its action adds the channel.
        const QString bravo = state->channels()->channels().at(1).id();
        longPress(host, rowOf(list, "channelId", bravo));
        QVERIFY(waitFor([&] { return shown(host, QStringLiteral("favoriteSheetAction")); }, 3000));
        QCOMPARE(host.item(QStringLiteral("favoriteSheetTitle"))->property("text").toString(),
                 QStringLiteral("Bravo News"));
        host.screenshot(QStringLiteral("live_tv_walk_mobile_favorite_sheet") + suffix);
        tap(host, host.item(QStringLiteral("favoriteSheetAction")));
        QVERIFY(waitFor([&] { return live->favoriteChannelCount() == 1; }, 5000));

        // The favourites chip shows it.
        QQuickItem *chips = host.item(QStringLiteral("mobileCategoryChips"));
        QVERIFY(waitFor([&] { return rowOf(chips, "categoryId", QStringLiteral("__favorites__")) != nullptr; }, 3000));
        tap(host, rowOf(chips, "categoryId", QStringLiteral("__favorites__")));
        QVERIFY(waitFor([&] { return live->selectedCategoryId() == QStringLiteral("__favorites__"); }, 3000));
        QCOMPARE(state->channels()->rowCount(), 1);
        QCOMPARE(state->channels()->channels().first().name(), QStringLiteral("Bravo News"));
        QTest::qWait(300);
        host.screenshot(QStringLiteral("live_tv_walk_mobile_favorites") + suffix);

        // Search: the app bar's button shows the box, a tap on it the keyboard.
        tap(host, host.item(QStringLiteral("searchButton")));
        QVERIFY(waitFor([&] { return shown(host, QStringLiteral("liveSearchBox")); }, 3000));
        tap(host, host.item(QStringLiteral("liveSearchBox")));
        QVERIFY(waitFor([&] { return shown(host, QStringLiteral("tvKeyboardPreview")); }, 3000));
        for (const QChar c : QStringLiteral("alpha"))
            host.key(Qt::Key_A + (c.unicode() - 'a'), Qt::NoModifier, QString(c));
        QTest::qWait(200);
        host.screenshot(QStringLiteral("live_tv_walk_mobile_search_keyboard") + suffix);
        // Back cancels the keyboard: the box keeps the text, nothing is searched.
        host.key(Qt::Key_Escape);
        QVERIFY(waitFor([&] { return !state->isSearchKeyboardOpen(); }, 3000));
        QVERIFY(!state->searchInput().isEmpty());
        QVERIFY(live->searchQuery().isEmpty());
        QTest::qWait(300);
        host.screenshot(QStringLiteral("live_tv_walk_mobile_search") + suffix);
        tap(host, host.item(QStringLiteral("searchButton")));
        QVERIFY(waitFor([&] { return live->searchQuery().isEmpty() && !state->isSearchMode(); }, 3000));

        // A tap on the preview: the fullscreen page on the same handle, a moving picture. (The
        // favourites folder switched to its channel: wait until that one plays.)
        QVERIFY(waitFor([&] { return live->isVideoVisible(); }, 20000));
        VideoPlayerController *previewHandle = live->activeVideoControllerObject();
        QVERIFY(previewHandle);
        tap(host, host.item(QStringLiteral("playerSurface")));
        auto *flow = qobject_cast<AppNavigator *>(host.item(QStringLiteral("flow")));
        QVERIFY(waitFor([&] { return flow->depth() == 2; }, 3000));
        QQuickItem *page = host.item(QStringLiteral("fullscreenPlayerPage"));
        QVERIFY(page);
        QCOMPARE(page->property("controller").value<QObject *>(),
                 static_cast<QObject *>(live->activeVideoControllerObject()));
        QQuickItem *fullscreenVideo = host.item(QStringLiteral("fullscreenVideoView"));
        QVERIFY(waitFor([&] { return showsPicture(host.view()->grabWindow(), fullscreenVideo); }, 10000));
        const QImage first = cropOf(host.view()->grabWindow(), fullscreenVideo);
        QVERIFY(waitFor([&] { return cropOf(host.view()->grabWindow(), fullscreenVideo) != first; }, 5000));
        host.screenshot(QStringLiteral("live_tv_walk_mobile_fullscreen") + suffix);
        // A second request while the page is open is ignored.
        state->openMobileFullscreen();
        QCOMPARE(flow->depth(), 2);
        host.key(Qt::Key_Escape);
        QVERIFY(waitFor([&] { return flow->depth() == 1; }, 3000));
        QVERIFY(!state->isRouteFullscreenActive());
    }
    // Dead channels. In the preview Down from the player reaches the error box's Retry, which
    // stays under the focus while the reconnect loop runs; Up comes back, Left goes to the
    // channels, and OK on Retry retries (no fullscreen page) with the focus back on the player
    // once the box goes. In fullscreen the error box's Retry keeps Up and Down zapping, and OK
    // on it retries.
    void fullscreenDeadChannelZaps()
    {
        LiveScreenFixture fixture;
        QList<LiveM3uEntry> entries;
        entries.append({QStringLiteral("Dead One"), QStringLiteral("News"),
                        fixture.server.url(QStringLiteral("/dead0/index.m3u8")).toString()});
        entries.append({QStringLiteral("Dead Two"), QStringLiteral("News"),
                        fixture.server.url(QStringLiteral("/dead1/index.m3u8")).toString()});
        fixture.servePlaylist(liveM3u(entries));

        QuickTestHost host(liveScreenNavigatorHostQml(true, false), {1920, 1080});
        QVERIFY2(host.root(), qPrintable(host.errors()));
        if (host.view()->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
            QSKIP("no OpenGL");
        LiveTvScreenState *state = stateOf(host);
        QVERIFY(state);
        QVERIFY(waitFor([&] { return state->bodyKind() == LiveTvScreenState::Layout; }, 15000));
        QVERIFY(waitFor([&] { return state->selectedChannelName() == QStringLiteral("Dead One"); }, 20000));
        QVERIFY(waitFor([&] { return host.focusedName() == QStringLiteral("playerSurface"); }, 5000));
        auto *flow = qobject_cast<AppNavigator *>(host.item(QStringLiteral("flow")));
        QVERIFY(flow);
        QVERIFY(waitFor([&] { return state->playerErrorShown(); }, 40000));

        host.key(Qt::Key_Down);
        QCOMPARE(host.focusedName(), QStringLiteral("playerRetryButton"));
        host.screenshot(QStringLiteral("live_tv_walk_preview_retry"));
        // The reconnect loop goes on behind the box: while two more attempts ask for the stream,
        // the box and the remote's focus on Retry never leave.
        const QString deadPath = QStringLiteral("/dead0/index.m3u8");
        const int asked = fixture.server.requestCount("GET", deadPath);
        bool retryLeft = false;
        QVERIFY(waitFor(
            [&] {
                retryLeft =
                    retryLeft || !state->playerErrorShown() || host.focusedName() != QLatin1String("playerRetryButton");
                return retryLeft || fixture.server.requestCount("GET", deadPath) >= asked + 2;
            },
            40000));
        QVERIFY2(!retryLeft, qPrintable(host.focusedName()));
        host.key(Qt::Key_Up);
        QCOMPARE(host.focusedName(), QStringLiteral("playerSurface"));
        host.key(Qt::Key_Down);
        host.key(Qt::Key_Left);
        QCOMPARE(host.focusedName(), QStringLiteral("tvChannelsPanel"));
        host.key(Qt::Key_Right);
        QCOMPARE(host.focusedName(), QStringLiteral("playerSurface"));
        QVERIFY(waitFor([&] { return state->playerErrorShown(); }, 40000));
        host.key(Qt::Key_Down);
        QCOMPARE(host.focusedName(), QStringLiteral("playerRetryButton"));
        host.key(Qt::Key_Return);
        QVERIFY(waitFor([&] { return !state->playerErrorShown(); }, 5000));
        QVERIFY(waitFor([&] { return host.focusedName() == QStringLiteral("playerSurface"); }, 3000));
        QCOMPARE(flow->depth(), 1);
        QVERIFY(!state->isRouteFullscreenActive());
        // News holds the channels to zap through: the categories, News, back to the preview.
        host.key(Qt::Key_Left);
        host.key(Qt::Key_Left);
        QCOMPARE(host.focusedName(), QStringLiteral("tvCategoriesPanel"));
        host.key(Qt::Key_Down);
        host.key(Qt::Key_Return);
        host.key(Qt::Key_Right);
        host.key(Qt::Key_Right);
        QCOMPARE(host.focusedName(), QStringLiteral("playerSurface"));
        host.key(Qt::Key_Return);
        QVERIFY(waitFor([&] { return flow->depth() == 2; }, 3000));
        QQuickItem *page = host.item(QStringLiteral("fullscreenPlayerPage"));
        QVERIFY(page);
        const auto retryOnPage = [&]() -> QQuickItem * {
            auto *retry = page->findChild<QQuickItem *>(QStringLiteral("playerRetryButton"));
            return retry && retry->isVisible() ? retry : nullptr;
        };
        QVERIFY(waitFor([&] { return retryOnPage() != nullptr; }, 40000));

        // Down from the page zaps to the next channel.
        host.key(Qt::Key_Down);
        QVERIFY(waitFor([&] { return state->selectedChannelName() == QStringLiteral("Dead Two"); }, 3000));
        QVERIFY(waitFor([&] { return retryOnPage() != nullptr; }, 40000));

        // A sideways arrow takes the remote to Retry; Up there still zaps back.
        host.key(Qt::Key_Right);
        QCOMPARE(host.focusedName(), QStringLiteral("playerRetryButton"));
        host.screenshot(QStringLiteral("live_tv_walk_fullscreen_dead"));
        host.key(Qt::Key_Up);
        QVERIFY(waitFor([&] { return state->selectedChannelName() == QStringLiteral("Dead One"); }, 3000));
        QCOMPARE(flow->depth(), 2);
        // The zap took the error box away: the next Down still reaches the page, and so does
        // the one after the new channel failed.
        host.key(Qt::Key_Down);
        QVERIFY(waitFor([&] { return state->selectedChannelName() == QStringLiteral("Dead Two"); }, 3000));
        QVERIFY(waitFor([&] { return retryOnPage() != nullptr; }, 40000));
        host.key(Qt::Key_Down);
        QVERIFY(waitFor([&] { return state->selectedChannelName() == QStringLiteral("Dead One"); }, 3000));
        QCOMPARE(flow->depth(), 2);
    }
};


int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestGlLiveTvRemoteWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gl_live_tv_remote_walk.moc"
