// The live start-up preferences controller over the in-memory secure store, in virtual time.

#include "platform/async/clock.h"
#include "platform/store/memory_secure_storage.h"
#include "features/provisioning/playlist_source_manager.h"
#include "platform/system/host_lookup.h"
#include "presentation/controllers/live_tv_providers.h"
#include "presentation/controllers/providers.h"
#include "presentation/live_tv/repositories/live_tv_repository.h"
#include "presentation/playback/task_probe.h"

#include <QTest>

using namespace std::chrono_literals;

using StoredValues = QMap<QString, QString>;

namespace {
// The tests seed and inspect the store under these literal names, so a key changed in the
// controller alone makes them fail instead of silently losing users' stored settings.
const QString modeKey = QStringLiteral("live_startup_mode_v1");
const QString channelKey = QStringLiteral("last_live_channel_id_v1");
const QString categoryKey = QStringLiteral("last_live_category_id_v1");
} // namespace

// Lets the optional types travel as test data columns through addColumn and QFETCH.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestAppPreferencesController : public QObject {
    Q_OBJECT

private:
    // Declared in the order of dependence: the override refers to the clock, and the container's
    // controllers run on both. cleanup() takes them down the other way round.
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<ClockOverride> m_useClock;
    std::shared_ptr<MemorySecureStorage> m_storage;
    std::unique_ptr<ProviderContainer> m_container;

    // Builds a container over the current m_storage, which has to exist already. The tests keep
    // m_storage to seed values and inject failures behind the controller's back.
    void makeContainer()
    {
        m_container = std::make_unique<ProviderContainer>();
        m_container->overrideWithValue(secureStorageProvider, std::static_pointer_cast<SecureStorage>(m_storage));
    }
    // The first read creates the controller and starts its load, runPending() lets the load finish
    // in virtual time, and the second read fetches the result. The first value is dropped because
    // it is still the unloaded one.
    AppPreferencesState loaded()
    {
        m_container->read(appPreferencesProvider);
        m_clock->runPending();
        return m_container->read(appPreferencesProvider);
    }

private slots:
    // Runs before every test function and every data row, so no row sees values or failures set up
    // by another.
    void init()
    {
        m_clock = std::make_unique<VirtualClock>(1000);
        m_useClock = std::make_unique<ClockOverride>(*m_clock);
        m_storage = std::make_shared<MemorySecureStorage>();
        makeContainer();
    }
    void cleanup()
    {
        // The container goes first, while the clock is still installed for whatever its
        // controllers do on disposal; the override goes before the clock it refers to.
        m_container.reset();
        m_useClock.reset();
        m_clock.reset();
    }

    void loadsStoredValues_data()
    {
        QTest::addColumn<StoredValues>("stored");
        QTest::addColumn<LiveStartupMode>("mode");
        QTest::addColumn<std::optional<qint64>>("channel");
        QTest::addColumn<std::optional<QString>>("category");
        QTest::newRow("nothing stored") << QMap<QString, QString>{} << LiveStartupMode::normal
                                        << std::optional<qint64>() << std::optional<QString>();
        QTest::newRow("favourites mode") << QMap<QString, QString>{{modeKey, QStringLiteral("favorites_last_watched")}}
                                         << LiveStartupMode::favoritesWithLastWatched << std::optional<qint64>()
                                         << std::optional<QString>();
        // Mode codes are matched exactly: one trailing blank makes the code unknown and gives the
        // normal mode. The category in the last row is trimmed instead, from " news " to "news".
        QTest::newRow("mode code with a trailing blank")
            << QMap<QString, QString>{{modeKey, QStringLiteral("favorites_last_watched ")}} << LiveStartupMode::normal
            << std::optional<qint64>() << std::optional<QString>();
        // Text that is no number counts as no channel; the load still succeeds.
        QTest::newRow("channel not a number")
            << QMap<QString, QString>{{channelKey, QStringLiteral("abc")}} << LiveStartupMode::normal
            << std::optional<qint64>() << std::optional<QString>();
        QTest::newRow("all three") << QMap<QString, QString>{{modeKey, QStringLiteral("normal")},
                                                             {channelKey, QStringLiteral("42")},
                                                             {categoryKey, QStringLiteral(" news ")}}
                                   << LiveStartupMode::normal << std::optional<qint64>(42)
                                   << std::optional<QString>(QStringLiteral("news"));
    }
    void loadsStoredValues()
    {
        // The alias is needed here because the comma in QMap<QString, QString> would split the
        // macro's arguments.
        QFETCH(StoredValues, stored);
        QFETCH(LiveStartupMode, mode);
        QFETCH(std::optional<qint64>, channel);
        QFETCH(std::optional<QString>, category);
        // Filled after the container is made but before the first read, which is early enough
        // because the controller is only created by that read.
        m_storage->setValues(stored);

        // Before the clock moves, the state must show the defaults and say that it is not loaded,
        // whatever the store holds.
        const AppPreferencesState before = m_container->read(appPreferencesProvider);
        QVERIFY(!before.isLoaded);
        QCOMPARE(before.liveStartupMode, LiveStartupMode::normal);
        QVERIFY(!before.lastLiveChannelId && !before.lastLiveCategoryId);

        const AppPreferencesState state = loaded();
        QVERIFY(state.isLoaded);
        QCOMPARE(state.liveStartupMode, mode);
        QCOMPARE(state.lastLiveChannelId, channel);
        QCOMPARE(state.lastLiveCategoryId, category);
    }

    // A store that cannot be read gives the defaults, loaded, so that the start-up
    // synchronisation's wait ends.
    void readFailureGivesLoadedDefaults()
    {
        m_storage->setValues({{modeKey, QStringLiteral("favorites_last_watched")}, {channelKey, QStringLiteral("7")}});
        // Only the category key fails, while a valid mode and channel are stored. The defaults
        // expected below show that one failed read discards the whole load and no partly loaded
        // state is published.
        m_storage->failOn(MemorySecureStorage::Operation::Read, categoryKey);
        const AppPreferencesState state = loaded();
        QVERIFY(state.isLoaded);
        QCOMPARE(state.liveStartupMode, LiveStartupMode::normal);
        QVERIFY(!state.lastLiveChannelId);
        QVERIFY(!state.lastLiveCategoryId);
    }

    void settersStoreThenPublish()
    {
        m_storage->setValues({{categoryKey, QStringLiteral("sports")}, {channelKey, QStringLiteral("5")}});
        // Finishes the load first, so that the checks below see the work of the setters and not of
        // a load arriving late.
        loaded();
        AppPreferencesController *prefs = m_container->notifier(appPreferencesProvider);

        // The value is trimmed before it is stored and published, so the store and the state hold
        // the same "news".
        auto setCategory = probe(prefs->setLastLiveCategoryId(QStringLiteral("  news  ")));
        m_clock->runPending();
        QVERIFY(setCategory->succeeded());
        QCOMPARE(m_storage->values().value(categoryKey), QStringLiteral("news"));
        QCOMPARE(prefs->state().lastLiveCategoryId, std::optional<QString>(QStringLiteral("news")));

        // Nothing is left after trimming, which removes the key instead of storing an empty text.
        auto clearCategory = probe(prefs->setLastLiveCategoryId(QStringLiteral("   ")));
        m_clock->runPending();
        QVERIFY(clearCategory->succeeded());
        QVERIFY(!m_storage->values().contains(categoryKey));
        QVERIFY(!prefs->state().lastLiveCategoryId);

        auto setChannel = probe(prefs->setLastLiveChannelId(99));
        m_clock->runPending();
        QVERIFY(setChannel->succeeded());
        QCOMPARE(m_storage->values().value(channelKey), QStringLiteral("99"));
        QCOMPARE(prefs->state().lastLiveChannelId, std::optional<qint64>(99));

        // A failing write reaches the caller and leaves the state alone.
        m_storage->failOn(MemorySecureStorage::Operation::Write);
        // The state still showing 99 afterwards proves the order: publishing waits for a
        // successful write.
        auto failing = probe(prefs->setLastLiveChannelId(100));
        m_clock->runPending();
        QVERIFY(failing->failed());
        QCOMPARE(prefs->state().lastLiveChannelId, std::optional<qint64>(99));
    }

    void invalidationLoadsAgain()
    {
        loaded();
        // Kept for comparison only; the container owns the controllers, so this pointer must not
        // be used after the invalidation.
        AppPreferencesController *first = m_container->notifier(appPreferencesProvider);
        m_storage->setValues({{channelKey, QStringLiteral("12")}});
        m_container->invalidate(appPreferencesProvider);
        // Reading again builds a new controller, which starts unloaded like the first one and sees
        // channel 12 only after its own load has run.
        const AppPreferencesState fresh = m_container->read(appPreferencesProvider);
        QVERIFY(!fresh.isLoaded);
        QVERIFY(m_container->notifier(appPreferencesProvider) != first);
        m_clock->runPending();
        QCOMPARE(m_container->read(appPreferencesProvider).lastLiveChannelId, std::optional<qint64>(12));
    }
};

// No windows or items are involved, so a core application is enough.
QTEST_GUILESS_MAIN(TestAppPreferencesController)
#include "tst_app_preferences_controller.moc"
