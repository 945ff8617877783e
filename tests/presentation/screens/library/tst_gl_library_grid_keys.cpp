// A 100,000-title poster grid beside its category panel on a real OpenGL window (xvfb-run), its
// posters from a local image server: arrows move card by card and row by row with the focused
// card in view, Left from the first column reaches the panel and Right comes back to the card,
// OK opens, OK held 2 s (virtual time) opens the favourite sheet whose answer changes the
// favourites store, the hearts follow the store, and after 300 posters the image cache is still
// within its limits.

#include "performance/image_cache_policy.h"
#include "performance/low_end_network_image.h"
#include "platform/async/clock.h"
#include "platform/async/start_detached.h"
#include "platform/state/provider_container.h"
#include "platform/store/memory_secure_storage.h"
#include "presentation/controllers/favorites_controller.h"
#include "presentation/controllers/providers.h"
#include "presentation/screens/library/category_navigation_state.h"
#include "presentation/screens/library/library_favorite_action.h"
#include "presentation/screens/library/library_grid_state.h"
#include "presentation/theme/theme_singleton.h"
#include "support/quick_test_host.h"
#include "support/scripted_http_server.h"

#include "library_grid_qml.h"
#include "library_screen_fixture.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

#include "qml_module_import.h"

using namespace std::chrono_literals;

namespace {

// The item named `name` among the visual descendants of `item`.
QQuickItem *descendant(QQuickItem *item, const QString &name)
{
    // Accepting null lets callers pass the result of an item lookup or the focused item straight
    // in, even while that card has no item yet.
    if (!item)
        return nullptr;
    // Depth-first search: a child is tested before its own subtree and the first match wins. The
    // starting item itself is never compared.
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = descendant(child, name))
            return found;
    }
    return nullptr;
}

int cardIndex(const QString &name)
{
    // The prefix has 12 characters, so "libraryCard_41" gives 41. Any other name,
    // "libraryCardHeart" included, gives -1, which equals no expected row.
    return name.startsWith(QLatin1String("libraryCard_")) ? name.mid(12).toInt() : -1;
}

template <typename Item>
QList<Item> gridKeysTitles(int count, const TestSupport::ScriptedHttpServer &images)
{
    QList<Item> titles;
    titles.reserve(count);
    for (int i = 0; i < count; ++i) {
        Item item;
        // Ids start at 1 while rows start at 0: row 40 holds id 41, "Title 41" and /poster/41.png.
        // The later checks mix rows and ids and depend on this offset.
        item.id = i + 1;
        item.title = QStringLiteral("Title %1").arg(i + 1);
        // Each title has its own poster address, so a newly shown card cannot be served from
        // another title's picture.
        item.poster = images.url(QStringLiteral("/poster/%1.png").arg(i + 1)).toString();
        item.rating = QStringLiteral("8");
        titles.append(item);
    }
    return titles;
}

} // namespace

class TestGlLibraryGridKeys : public QObject {
    Q_OBJECT

private slots:
    // Qt takes the graphics API only before the first QQuickWindow exists, and initTestCase runs
    // ahead of the test rows.
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL); }
    void remoteWalksALargeGrid_data();
    void remoteWalksALargeGrid();

private:
    // The shared body of both rows. As a template it cannot be a slot, because moc does not accept
    // templates, so it stays out of the slots section that QtTest runs.
    template <typename Traits, typename Grid, typename Item>
    void walk(const QString &kind, const QString &panelPrefix);
};

void TestGlLibraryGridKeys::remoteWalksALargeGrid_data()
{
    // The value does more than pick the types: walk passes it to the QML host and puts it, in
    // lower case, in the screenshot names.
    QTest::addColumn<QString>("kind");
    QTest::newRow("movies") << QStringLiteral("Movie");
    QTest::newRow("series") << QStringLiteral("Series");
}

void TestGlLibraryGridKeys::remoteWalksALargeGrid()
{
    QFETCH(QString, kind);
    if (kind == QLatin1String("Movie"))
        walk<MovieScreenTraits, MovieGridState, MovieItem>(kind, QStringLiteral("movies_category_"));
    else
        walk<SeriesScreenTraits, SeriesGridState, SeriesItem>(kind, QStringLiteral("series_category_"));
}

template <typename Traits, typename Grid, typename Item>
void TestGlLibraryGridKeys::walk(const QString &kind, const QString &panelPrefix)
{
    ThemeSingleton::instance().setTvMode(true);
    VirtualClock clock;
    // Declared after the clock it installs, so it is destroyed before that clock.
    ClockOverride useClock(clock);
    // Polls until the condition holds. The limit is real time from QElapsedTimer, not virtual
    // time, so waiting for pictures or focus does not itself count towards the 2 s of a held key.
    const auto waitFor = [&clock](const std::function<bool()> &done, int ms = 20000) {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > ms)
                return false;
            clock.runPending();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    };

    TestSupport::ScriptedHttpServer images;
    const QByteArray png = library_screen::posterPng();
    // Shared ownership: the handler keeps its own reference to the counter that the test reads at
    // the end.
    auto posterRequests = std::make_shared<std::atomic<int>>(0);
    images.setHandler([png, posterRequests](const TestSupport::RecordedRequest &request) {
        // Every path gets the same picture, but only poster paths count towards the 300.
        if (request.path.startsWith(QLatin1String("/poster/")))
            ++*posterRequests;
        return TestSupport::ScriptedResponse::bytes(png, "image/png");
    });
    // Declared before the host because the QML engine receives a pointer to it: locals are
    // destroyed in reverse order, so the cache outlives the engine.
    NetworkImageCache cache;
    cache.setMaximumSize(kLowEndImageCacheMaximumSize);
    cache.setMaximumSizeBytes(kLowEndImageCacheMaximumSizeBytes);

    ProviderContainer container;
    // The override has to come before the favourites controller is first requested, so that it is
    // in place when the controller is built.
    container.overrideWithValue(secureStorageProvider,
                                std::shared_ptr<SecureStorage>(std::make_shared<MemorySecureStorage>()));
    FavoritesController *favorites = container.notifier(favoritesControllerProvider);
    QVERIFY(favorites);

    QuickTestHost host(library_grid_qml::host(kind, true), {1920, 1080},
                       [&cache](QQmlEngine &engine) { installLowEndNetworkImage(engine, &cache); });
    QVERIFY2(host.root(), qPrintable(host.errors()));
    auto *grid = dynamic_cast<Grid *>(host.root()->property("grid").value<QObject *>());
    auto *nav = host.root()->property("nav").value<CategoryNavigationState *>();
    QVERIFY(grid && nav);
    // With no server categories the panel still has its three virtual rows, enough for Left to
    // have somewhere to land.
    nav->setCategories(CategoryNavigationOf<Traits>::withVirtualCategories({}));
    grid->followFavorites(favorites);
    QSignalSpy opened(grid, &LibraryGridState::openRequested);
    // Stands in for the library screen: the grid only signals that a row was held, and this
    // handler starts the favourite sheet for that row's title.
    QObject::connect(grid, &LibraryGridState::favoriteActionRequested, grid, [&, grid](int row) {
        const Item *item = grid->itemAt(row);
        QVERIFY(item);
        startDetached(runLibraryFavoriteAction(QPointer<QQuickItem>(host.root()), *item,
                                               grid->favoriteIds()->contains(item->id), QPointer(favorites),
                                               QPointer<SnackBarHostState>()),
                      u"test", u"favorite");
    });
    const QList<Item> titles = gridKeysTitles<Item>(100000, images);
    grid->setItems(titles);
    QVERIFY2(waitFor([&] { return host.focusedName() == QLatin1String("libraryCard_0"); }), qPrintable(host.focusedName()));
    // The row arithmetic below (4 + 5 * row, 3 + 5 * row, index 40 as a first column) holds only
    // for five columns.
    QCOMPARE(grid->columns(), 5);

    QQuickItem *view = host.item(QStringLiteral("libraryGrid"));
    QVERIFY(view);
    const auto focusedInView = [&] {
        QQuickItem *card = host.focused();
        if (!card)
            return false;
        // Mapping to the view itself rather than its scrolled content gives viewport coordinates,
        // so 0 to the view's height is the visible part. The half pixel on each side absorbs
        // rounding.
        const QRectF box = card->mapRectToItem(view, QRectF(0, 0, card->width(), card->height()));
        return box.top() >= -0.5 && box.bottom() <= view->height() + 0.5;
    };
    // Pictures once the faces in view are built (they load between frames).
    const auto shoot = [&](const QString &name) {
        (void)waitFor([&] {
            // Cards 40 to 49 are the two rows starting at the card the walk ends on. A timeout is
            // ignored: the picture is then taken as things stand.
            for (int i = 40; i < 50; ++i) {
                QQuickItem *face = descendant(host.item(QStringLiteral("libraryCard_%1").arg(i)),
                                              QStringLiteral("libraryCardFace"));
                if (!face || !face->property("item").value<QObject *>())
                    return false;
            }
            return true;
        }, 5000);
        (void)host.screenshot(QStringLiteral("library_grid_keys_%1_%2").arg(kind.toLower(), name));
    };
    // Focus and visibility are tested together, so a key that moves the focus to a card left
    // outside the view does not pass.
    const auto step = [&](int key, int expected) {
        host.key(key);
        QVERIFY(waitFor([&] { return cardIndex(host.focusedName()) == expected && focusedInView(); }, 5000));
    };

    // Card by card along the first row, then row by row down and back up.
    for (int column = 1; column < 5; ++column)
        step(Qt::Key_Right, column);
    // Starting from column 4, twelve rows down ends on 4 + 60 = 64; the Left after it gives 63.
    for (int row = 1; row <= 12; ++row)
        step(Qt::Key_Down, 4 + 5 * row);
    step(Qt::Key_Left, 63);
    // Up through 58, 53 and 48 to 43, then Left through 42 and 41 to 40, the first card of row 8.
    for (int row = 11; row >= 8; --row)
        step(Qt::Key_Up, 3 + 5 * row);
    for (int column = 2; column >= 0; --column)
        step(Qt::Key_Left, 40 + column);
    // Left from the first column reaches the panel; Right goes back to the card.
    host.key(Qt::Key_Left);
    QVERIFY2(waitFor([&] { return host.focusedName().startsWith(panelPrefix); }, 5000), qPrintable(host.focusedName()));
    shoot(QStringLiteral("panel_focused"));
    host.key(Qt::Key_Right);
    QVERIFY2(waitFor([&] { return cardIndex(host.focusedName()) == 40 && focusedInView(); }, 5000),
             qPrintable(host.focusedName()));

    // OK released at once opens the title; nothing stays tracked.
    host.key(Qt::Key_Return);
    QVERIFY(waitFor([&] { return opened.count() == 1; }));
    // The signal carries the row, 40, not the title's id, 41.
    QCOMPARE(opened.first().first().toInt(), 40);
    QCOMPARE(grid->pressTracker()->trackedRow(), -1);

    // OK held 2 s with repeats: the favourite sheet, not the title.
    QQuickItem *heart = nullptr;
    // This pointer is used up to the last heartIcon check. The view is scrolled only after that,
    // since a card scrolled far out may be destroyed along with its heart.
    QVERIFY(waitFor([&] { return (heart = descendant(host.focused(), QStringLiteral("libraryCardHeart"))) != nullptr; }, 5000));
    // An empty name while the heart has no child matches neither icon, so waits simply go on.
    const auto heartIcon = [&heart] {
        const QList<QQuickItem *> icons = heart->childItems();
        return icons.isEmpty() ? QString() : icons.first()->property("name").toString();
    };
    QVERIFY2(waitFor([&] { return heartIcon() == QLatin1String("favorite_border"); }, 5000), qPrintable(heartIcon()));
    host.press(Qt::Key_Return);
    // Eight steps of 250 ms make the 2 s. The repeats matter: a press held without them opens the
    // title at 700 ms instead of reaching the sheet.
    for (int held = 0; held < 2000; held += 250) {
        clock.advance(250ms);
        host.press(Qt::Key_Return, Qt::NoModifier, true);
    }
    QVERIFY(waitFor([&] { return host.focusedName() == QLatin1String("modalSheetRow_1"); }));
    shoot(QStringLiteral("sheet"));
    // The key comes up only after the sheet has taken the focus; the count after it shows that
    // this release did not open the title as well.
    host.release(Qt::Key_Return);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(host.item(QStringLiteral("modalSheetRowTitle_0"))->property("text").toString(),
             titles.at(40).title);
    QCOMPARE(host.item(QStringLiteral("modalSheetRowTitle_1"))->property("text").toString(),
             QStringLiteral("Add to favorites"));
    host.key(Qt::Key_Return);
    QVERIFY(waitFor([&] { return heartIcon() == QLatin1String("favorite"); }));
    QVERIFY(grid->favoriteIds()->contains(41));
    shoot(QStringLiteral("card_favourite"));
    QVERIFY(waitFor([&] { return cardIndex(host.focusedName()) == 40; }));
    QCOMPARE(opened.count(), 1);

    // The store changed from elsewhere: the shown hearts follow it.
    QQuickItem *neighbourHeart = nullptr;
    QVERIFY(waitFor([&] {
        return (neighbourHeart = descendant(host.item(QStringLiteral("libraryCard_41")),
                                            QStringLiteral("libraryCardHeart")))
               != nullptr;
    }));
    bool toggled = false;
    // The coroutine captures nothing and takes what it needs as parameters, because parameters are
    // kept in the coroutine frame while captures stay in the lambda object. The flag it points to
    // must outlive the run.
    auto toggle = [](FavoritesController *controller, Item item, bool *done) -> QCoro::Task<> {
        QCoro::Task<bool> running = toggleLibraryFavorite(*controller, std::move(item));
        (void)co_await std::move(running);
        *done = true;
    };
    // Row 41 is id 42, a title the sheet never touched, so its heart can change only through the
    // store.
    QCoro::Task<> adding = toggle(favorites, titles.at(41), &toggled);
    QVERIFY(waitFor([&] { return toggled; }));
    QVERIFY(waitFor([&] { return neighbourHeart->childItems().first()->property("name") == QLatin1String("favorite"); }));
    toggled = false;
    QCoro::Task<> removing = toggle(favorites, titles.at(40), &toggled);
    QVERIFY(waitFor([&] { return toggled && heartIcon() == QLatin1String("favorite_border"); }));

    // Posters row by row through the grid: past 300 the cache keeps within its limits.
    auto *gridView = qobject_cast<QQuickItem *>(view);
    // Rows 8, 10, 12 and so on are brought up by index (40, 50, 60), each waiting for five new
    // requests. A wait that times out only moves on; the check after the loop decides, and row 400
    // bounds it.
    for (int row = 8; posterRequests->load() < 300 && row < 400; row += 2) {
        QMetaObject::invokeMethod(gridView, "positionViewAtIndex", Q_ARG(int, row * 5), Q_ARG(int, 1));
        const int before = posterRequests->load();
        (void)waitFor([&] { return posterRequests->load() >= before + 5; }, 3000);
    }
    QVERIFY2(posterRequests->load() >= 300, qPrintable(QString::number(posterRequests->load())));
    qInfo("%d posters fetched; image cache: %d images, %lld bytes (limits %d, %lld)", posterRequests->load(),
          cache.currentSize(), cache.currentSizeBytes(), kLowEndImageCacheMaximumSize,
          kLowEndImageCacheMaximumSizeBytes);
    // Without this an empty cache would pass both limit checks.
    QVERIFY(cache.currentSize() > 0);
    QVERIFY(cache.currentSize() <= kLowEndImageCacheMaximumSize);
    QVERIFY(cache.currentSizeBytes() <= kLowEndImageCacheMaximumSizeBytes);
}

// The class is declared in this source file, so its moc output has to be included here as well.
QTEST_MAIN(TestGlLibraryGridKeys)
#include "tst_gl_library_grid_keys.moc"
