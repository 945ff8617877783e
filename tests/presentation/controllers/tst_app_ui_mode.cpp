// The interface-mode controller over the real preferences store in a temporary folder (and a
// slow or failing store where timing matters), the first-start choice rules and the scope.

#include "platform/async/clock.h"
#include "platform/state/provider_container.h"
#include "platform/store/settings_preferences_store.h"
#include "presentation/controllers/app_ui_mode_providers.h"
#include "presentation/screens/app_root/app_mode/app_ui_mode_selection.h"
#include "presentation/utils/app_ui_mode_scope.h"
#include "support/temp_folder.h"
#include "../playback/task_probe.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Preferences that answer after a delay in virtual time and can be told to fail.
class SlowPreferencesStore final : public PreferencesStore {
public:
    // Read when a call starts, so changing it affects later calls and leaves one already waiting
    // on its old due time.
    std::chrono::milliseconds latency = 0ms;
    // Both failure flags are tested after the wait, so setting one also reaches a call that is
    // still in flight.
    bool failReads = false;
    bool failWrites = false;
    QMap<QString, QString> values;
    // Counts setString() calls as they start, so failed and unfinished writes are included.
    int writes = 0;

    QCoro::Task<std::optional<QString>> getString(QString key) override
    {
        auto wait = Clock::instance().delay(latency);
        co_await wait;
        if (failReads)
            throw PreferencesStoreException(u"read failed"_s);
        // A missing key gives no value, which is different from a stored empty text.
        if (!values.contains(key))
            co_return std::nullopt;
        co_return values.value(key);
    }
    QCoro::Task<bool> getBool(QString) override { co_return false; }
    QCoro::Task<> setString(QString key, QString value) override
    {
        ++writes;
        auto wait = Clock::instance().delay(latency);
        co_await wait;
        if (failWrites)
            throw PreferencesStoreException(u"write failed"_s);
        // Reached only after the delay and the failure check, so a failing write leaves the old
        // value in place.
        values.insert(key, value);
    }
    QCoro::Task<> setBool(QString, bool) override { co_return; }
    QCoro::Task<> remove(QString key) override
    {
        values.remove(key);
        co_return;
    }
};

// The storage takes a function that supplies its store. This one hands out the same object each
// time, so flags and values changed by a test reach the store in use.
std::shared_ptr<const AppUiModeStorage> storageOver(std::shared_ptr<PreferencesStore> store)
{
    return std::make_shared<const AppUiModeStorage>([store] { return store; });
}

// Puts mode and load flag into one text such as "tv,loaded", so a failed comparison shows both at
// once.
QString describe(const AppUiModeState &state)
{
    const QString mode = state.mode ? appUiModeCode(*state.mode) : u"none"_s;
    return mode + (state.isLoaded ? u",loaded"_s : u",loading"_s);
}

} // namespace

// Covers the path from stored code to visible interface: loading, saving, the first-start choice,
// and the scope that hands the mode to views. Tests over SlowPreferencesStore move the virtual
// clock by exact steps. Those over the real store poll with QTRY_VERIFY, because its work ends in
// real time.
class TestAppUiMode : public QObject {
    Q_OBJECT

private:
    VirtualClock *m_clock = nullptr;
    std::unique_ptr<ClockOverride> m_useClock;

private slots:
    void init()
    {
        m_clock = new VirtualClock();
        m_useClock = std::make_unique<ClockOverride>(*m_clock);
    }
    void cleanup()
    {
        // The override refers to the clock, so it has to be removed before the clock is deleted.
        m_useClock.reset();
        delete m_clock;
    }

    // What the real store holds decides the first state.
    void loadsStoredCode_data()
    {
        // A marker is needed because an empty text is itself a case: the "empty" row stores one,
        // while "-" skips the write altogether.
        QTest::addColumn<QString>("stored"); // "-": nothing stored
        QTest::addColumn<QString>("state");
        QTest::newRow("nothing stored") << u"-"_s << u"none,loaded"_s;
        QTest::newRow("tv") << u"tv"_s << u"tv,loaded"_s;
        QTest::newRow("mobile") << u"mobile"_s << u"mobile,loaded"_s;
        // Codes are case-sensitive, so "TV" is unknown and counts as no mode, just like "desktop".
        QTest::newRow("capitals are no mode") << u"TV"_s << u"none,loaded"_s;
        // Blanks around a code are trimmed before it is matched, so " mobile " still loads as
        // mobile.
        QTest::newRow("blanks around") << u" mobile "_s << u"mobile,loaded"_s;
        QTest::newRow("empty") << u""_s << u"none,loaded"_s;
        QTest::newRow("other code") << u"desktop"_s << u"none,loaded"_s;
    }
    void loadsStoredCode()
    {
        QFETCH(QString, stored);
        QFETCH(QString, state);
        TestSupport::TempFolder folder;
        const QString ini = folder.filePath(u"prefs.ini"_s);
        if (stored != u"-"_s) {
            // The file is written on the store's worker: wait for the write to end.
            SettingsPreferencesStore writer(ini);
            // Blocks until the write has ended; the writer is then destroyed at the end of this
            // block, before another store opens the same file.
            QCoro::waitFor(writer.setString(u"app_ui_mode_v1"_s, stored));
        }
        ProviderContainer container;
        // Supplies a new store over the same file, so the mode can only come from what was written
        // to disk.
        container.overrideWithValue(appUiModeStorageProvider, std::make_shared<const AppUiModeStorage>([ini] {
                                        return std::make_shared<SettingsPreferencesStore>(ini);
                                    }));
        m_clock->runPending();
        // The first evaluation of this condition also creates the controller and starts its load;
        // later ones poll until the flag is set.
        QTRY_VERIFY(container.read(appUiModeProvider).isLoaded);
        QCOMPARE(describe(container.read(appUiModeProvider)), state);
        const AppUiModeController *controller = container.notifier(appUiModeProvider);
        // Five of the rows end without a mode and still expect isTv(), so only a stored mobile
        // code turns it off.
        QCOMPARE(controller->isTv(), state != u"mobile,loaded"_s); // no mode counts as TV
    }

    // A store that cannot be read gives "no mode stored" with the loaded flag set.
    void unreadableStoreCountsAsNoMode()
    {
        auto store = std::make_shared<SlowPreferencesStore>();
        store->latency = 30ms;
        store->failReads = true;
        ProviderContainer container;
        container.overrideWithValue(appUiModeStorageProvider, storageOver(store));
        // This read starts the load, which falls due 30 ms later in virtual time; until then the
        // state must not claim to be loaded.
        QCOMPARE(describe(container.read(appUiModeProvider)), u"none,loading"_s);
        m_clock->advance(30ms);
        QCOMPARE(describe(container.read(appUiModeProvider)), u"none,loaded"_s);
    }

    // Saves through one container and loads through another. The first is destroyed at the end of
    // the inner block, so the second cannot take the mode from a live controller and has to find
    // it in the file.
    void setModeStoresThenPublishes()
    {
        TestSupport::TempFolder folder;
        const QString ini = folder.filePath(u"prefs.ini"_s);
        auto makeStorage = [ini] {
            return std::make_shared<const AppUiModeStorage>(
                [ini] { return std::make_shared<SettingsPreferencesStore>(ini); });
        };
        {
            ProviderContainer container;
            container.overrideWithValue(appUiModeStorageProvider, makeStorage());
            QTRY_VERIFY(container.read(appUiModeProvider).isLoaded);
            auto set = probe(container.notifier(appUiModeProvider)->setMode(AppUiMode::Mobile));
            // The write ends in real time, so its end is awaited before success is checked.
            QTRY_VERIFY(set->done);
            QVERIFY(set->succeeded());
            QCOMPARE(describe(container.read(appUiModeProvider)), u"mobile,loaded"_s);
        }
        ProviderContainer next;
        next.overrideWithValue(appUiModeStorageProvider, makeStorage());
        QTRY_VERIFY(next.read(appUiModeProvider).isLoaded);
        QCOMPARE(describe(next.read(appUiModeProvider)), u"mobile,loaded"_s);
    }

    void failedWritePublishesNothing()
    {
        // Starts from a stored "tv", so that a mode published too early would show as "mobile" in
        // the last check.
        auto store = std::make_shared<SlowPreferencesStore>();
        store->values.insert(u"app_ui_mode_v1"_s, u"tv"_s);
        store->latency = 20ms;
        ProviderContainer container;
        container.overrideWithValue(appUiModeStorageProvider, storageOver(store));
        (void)container.read(appUiModeProvider);
        m_clock->advance(20ms);
        QCOMPARE(describe(container.read(appUiModeProvider)), u"tv,loaded"_s);
        // Set after the load has finished; from here on only the save can fail.
        store->failWrites = true;
        auto set = probe(container.notifier(appUiModeProvider)->setMode(AppUiMode::Mobile));
        m_clock->advance(20ms);
        QVERIFY(set->failed());
        QCOMPARE(describe(container.read(appUiModeProvider)), u"tv,loaded"_s);
    }

    // A choice made before the first read answers is not undone by that read.
    void choiceBeforeTheReadWins()
    {
        auto store = std::make_shared<SlowPreferencesStore>();
        store->values.insert(u"app_ui_mode_v1"_s, u"tv"_s);
        store->latency = 50ms;
        ProviderContainer container;
        container.overrideWithValue(appUiModeStorageProvider, storageOver(store));
        (void)container.read(appUiModeProvider);
        m_clock->advance(10ms);
        // The read started at 0 ms keeps its 50 ms delay, while the save started at 10 ms takes 10
        // ms and ends at 20 ms. The last advance then carries the clock past the moment the read
        // answers.
        store->latency = 10ms;
        auto set = probe(container.notifier(appUiModeProvider)->setMode(AppUiMode::Mobile));
        m_clock->advance(10ms);
        QVERIFY(set->succeeded());
        m_clock->advance(100ms);
        QCOMPARE(describe(container.read(appUiModeProvider)), u"mobile,loaded"_s);
    }

    // The first-start choice: focus selects and changes the hint, OK twice stores once, a failed
    // save leaves the screen usable with the failure's message.
    void firstStartChoice()
    {
        auto store = std::make_shared<SlowPreferencesStore>();
        store->latency = 100ms;
        ProviderContainer container;
        container.overrideWithValue(appUiModeStorageProvider, storageOver(store));
        (void)container.read(appUiModeProvider);
        m_clock->advance(100ms);
        QCOMPARE(describe(container.read(appUiModeProvider)), u"none,loaded"_s);

        // The selection saves through the container's controller, so a successful choice shows up
        // in appUiModeProvider as well as in the store.
        AppUiModeSelection selection(AppUiModeSelection::saveThrough(container));
        // TV is selected before the user does anything, although the loaded state holds no mode.
        QCOMPARE(selection.selectedMode(), AppUiMode::Tv);
        QCOMPARE(selection.hintKey(), u"app_ui_mode_tv_default_hint"_s);
        QCOMPARE(selection.hintFallback(), u"TV is preselected. Press OK to continue with the TV interface."_s);
        selection.select(AppUiMode::Mobile);
        QCOMPARE(selection.hintKey(), u"app_ui_mode_mobile_default_hint"_s);
        QCOMPARE(selection.hintFallback(), u"Press OK to continue with the mobile interface."_s);
        // Moving the focus changes the selection and its hint but writes nothing; only choose()
        // saves.
        QCOMPARE(store->writes, 0);

        store->failWrites = true;
        selection.choose(AppUiMode::Mobile);
        QVERIFY(selection.isSaving());
        // Ignored because a save is running: the checks below find one write, and Mobile still
        // selected.
        selection.choose(AppUiMode::Tv); // arrives while saving
        m_clock->advance(100ms);
        QCOMPARE(store->writes, 1);
        // The flag has to drop after a failure too, or no further choice would be accepted.
        QVERIFY(!selection.isSaving());
        QCOMPARE(selection.errorMessage(), u"Something went wrong. Please try again."_s);
        QCOMPARE(selection.selectedMode(), AppUiMode::Mobile);
        // The failed choice stays selected on the screen, but it must not become the application's
        // mode.
        QCOMPARE(describe(container.read(appUiModeProvider)), u"none,loaded"_s);

        store->failWrites = false;
        selection.choose(AppUiMode::Mobile);
        // The old message goes as soon as a new attempt starts, before the clock has moved and the
        // result is known.
        QVERIFY(selection.errorMessage().isEmpty());
        selection.choose(AppUiMode::Mobile);
        m_clock->advance(100ms);
        // One failed write plus one successful write; the repeated OK while saving added none.
        QCOMPARE(store->writes, 2);
        QVERIFY(!selection.isSaving());
        QCOMPARE(store->values.value(u"app_ui_mode_v1"_s), u"mobile"_s);
        QCOMPARE(describe(container.read(appUiModeProvider)), u"mobile,loaded"_s);
    }

    // The scope as views see it: no scope counts as mobile; an installed mode reaches the views
    // below it and follows changes.
    void scopeQueries()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // `inner` sits two levels below the item that sets the mode, so the lookup has to climb
        // past an item without one. `outside` is a sibling of that item and has no mode above it.
        // `innerTv` is a binding, which shows whether changes are notified.
        component.setData(R"(
import QtQuick
import Orvane
Item {
    property alias inner: inner
    property alias outside: outside
    property bool innerTv: inner.AppUiModeScope.tv
    Item {
        id: root
        objectName: "root"
        AppUiModeScope.mode: AppUiMode.Tv
        Item { Item { id: inner } }
    }
    Item { id: outside }
})",
                          QUrl());
        // Declared after the engine and the component, so the object tree is destroyed before
        // them.
        std::unique_ptr<QObject> top(component.create());
        QVERIFY2(top, qPrintable(component.errorString()));
        auto *inner = top->property("inner").value<QQuickItem *>();
        auto *outside = top->property("outside").value<QQuickItem *>();
        auto *root = top->findChild<QQuickItem *>(u"root"_s);
        QVERIFY(inner && outside && root);

        // maybeOf() tells "no scope" from a mode, while currentAppUiMode() fills the gap with
        // Mobile. That differs from the controller, where a missing mode counts as TV.
        QCOMPARE(AppUiModeScope::maybeOf(inner), std::optional<AppUiMode>(AppUiMode::Tv));
        QVERIFY(isTvUiMode(inner));
        QVERIFY(!AppUiModeScope::maybeOf(outside));
        QCOMPARE(currentAppUiMode(outside), AppUiMode::Mobile);
        QCOMPARE(top->property("innerTv").toBool(), true);

        // With `false` the call does not create an attached object, so the check below proves that
        // this is the one the QML text made.
        auto *scope = qobject_cast<AppUiModeScope *>(qmlAttachedPropertiesObject<AppUiModeScope>(root, false));
        QVERIFY(scope);
        scope->setMode(AppUiMode::Mobile);
        // Nothing is set on `inner` itself: the new mode reaches it from above, and the binding is
        // evaluated again.
        QCOMPARE(currentAppUiMode(inner), AppUiMode::Mobile);
        QCOMPARE(top->property("innerTv").toBool(), false);

        // Moving a view out from under the scope.
        scope->setMode(AppUiMode::Tv);
        // Back on TV first, so that the change to false below can only come from the move.
        QCOMPARE(top->property("innerTv").toBool(), true);
        // setParentItem() changes the visual parent and not the QObject parent, so the scope must
        // be found along visual parents and looked up again when they change.
        inner->setParentItem(outside);
        QCOMPARE(top->property("innerTv").toBool(), false);
    }
};

// Quick items need a GUI application, unlike the tests that only use the core library.
QTEST_MAIN(TestAppUiMode)
#include "tst_app_ui_mode.moc"
