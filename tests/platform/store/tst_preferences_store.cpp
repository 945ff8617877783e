/*
 * Tests two preferences stores behind one interface: one that saves to an ini file through
 * QSettings, and a fake that keeps values in memory. One set of rules runs against both, with
 * make() turning the data column into a store. Further tests cover what only the file brings:
 * values that outlive the store object, remains of interrupted saves, a path that cannot be
 * written, abandoned lock files, and a write that waits for a lock while its caller goes on. These
 * lock tests use the fact that QSettings guards an ini file with a lock file of the same name plus
 * ".lock".
 */
#include "platform/store/memory_preferences_store.h"
#include "platform/store/settings_preferences_store.h"

#include "support/temp_folder.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryFile>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

template <typename T>
QCoro::Task<bool> failsWithPreferencesError(QCoro::Task<T> task)
{
    // Only a PreferencesStoreException counts as the expected failure. The bool carries the
    // outcome through waitFor, which would not pass the exception on.
    try {
        co_await std::move(task);
    } catch (const PreferencesStoreException &) {
        co_return true;
    }
    co_return false;
}

} // namespace

// The folder is a plain member made once for the whole class, so files of one test are still there
// in the next, and each test needs file names of its own.
class TstPreferencesStore : public QObject {
    Q_OBJECT

    TestSupport::TempFolder m_folder;

    std::unique_ptr<PreferencesStore> make(const QString &kind, const QString &file)
    {
        // Any kind other than "settings" gives the fake, which has no use for the file name.
        if (kind == QLatin1String("settings")) {
            return std::make_unique<SettingsPreferencesStore>(m_folder.filePath(file));
        }
        return std::make_unique<MemoryPreferencesStore>();
    }

private slots:
    void rules_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("QSettings file") << QStringLiteral("settings");
        QTest::newRow("in-memory fake") << QStringLiteral("memory");
    }

    // Both stores follow the same rules, so tests of callers on the fake hold for the real one.
    void rules()
    {
        QFETCH(QString, kind);
        auto prefs = make(kind, QStringLiteral("rules-%1.ini").arg(kind));
        QCOMPARE(QCoro::waitFor(prefs->getString(QStringLiteral("m3u_url_server"))), std::nullopt);
        // A flag that was never set reads the same as one set to false, so a caller cannot tell
        // the two apart with getBool.
        QCOMPARE(QCoro::waitFor(prefs->getBool(QStringLiteral("use_manual_playlist"))), false);

        // The value contains = and other special characters; = also parts key from value in an ini
        // file, so this shows that the text comes back unchanged.
        QCoro::waitFor(prefs->setString(QStringLiteral("m3u_url_server"), QStringLiteral("http://h/list.m3u?a=1&b=2")));
        // A blank string is still a stored value: it must read back as present, unlike a key that
        // was removed or never set.
        QCoro::waitFor(prefs->setString(QStringLiteral("blank"), QString()));
        QCoro::waitFor(prefs->setBool(QStringLiteral("use_manual_playlist"), true));
        QCOMPARE(QCoro::waitFor(prefs->getString(QStringLiteral("m3u_url_server"))),
                 std::optional<QString>(QStringLiteral("http://h/list.m3u?a=1&b=2")));
        QCOMPARE(QCoro::waitFor(prefs->getString(QStringLiteral("blank"))), std::optional<QString>(QString()));
        QCOMPARE(QCoro::waitFor(prefs->getBool(QStringLiteral("use_manual_playlist"))), true);

        QCoro::waitFor(prefs->remove(QStringLiteral("m3u_url_server")));
        QCoro::waitFor(prefs->setBool(QStringLiteral("use_manual_playlist"), false));
        QCOMPARE(QCoro::waitFor(prefs->getString(QStringLiteral("m3u_url_server"))), std::nullopt);
        QCOMPARE(QCoro::waitFor(prefs->getBool(QStringLiteral("use_manual_playlist"))), false);
    }

    void settingsPersistAcrossInstances()
    {
        const QString file = m_folder.filePath(QStringLiteral("persist.ini"));
        {
            SettingsPreferencesStore prefs(file);
            QCoro::waitFor(prefs.setString(QStringLiteral("app_ui_mode_v1"), QStringLiteral("tv")));
            QCoro::waitFor(prefs.setBool(QStringLiteral("flag"), true));
        }
        // The first store is gone at this point, so both values have to come from the ini file.
        SettingsPreferencesStore reopened(file);
        QCOMPARE(QCoro::waitFor(reopened.getString(QStringLiteral("app_ui_mode_v1"))),
                 std::optional<QString>(QStringLiteral("tv")));
        QCOMPARE(QCoro::waitFor(reopened.getBool(QStringLiteral("flag"))), true);
    }

    // A process killed while QSettings saved leaves "<file>.XXXXXX" beside it; the next start
    // removes it and keeps the settings.
    void interruptedSavesAreRemovedAtStart()
    {
        const QString file = m_folder.filePath(QStringLiteral("interrupted.ini"));
        {
            SettingsPreferencesStore prefs(file);
            QCoro::waitFor(prefs.setString(QStringLiteral("app_ui_mode_v1"), QStringLiteral("tv")));
        }
        QTemporaryFile interrupted(file + QStringLiteral(".XXXXXX"));
        interrupted.setAutoRemove(false);
        QVERIFY(interrupted.open());
        // The leftover holds another value, cut off in the middle. If the store took it for the
        // settings, the read below would not give "tv".
        interrupted.write("[General]\napp_ui_mode_v1=mob");
        const QString leftover = interrupted.fileName();
        interrupted.close();
        QVERIFY(QFile::exists(leftover));

        SettingsPreferencesStore reopened(file);
        QCOMPARE(QCoro::waitFor(reopened.getString(QStringLiteral("app_ui_mode_v1"))),
                 std::optional<QString>(QStringLiteral("tv")));
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(QFile::exists(file));
    }

    void unwritableSettingsFail()
    {
        // A folder under the ini file's name keeps QSettings from saving there, and the store has
        // to report that through the task.
        QVERIFY(QDir().mkpath(m_folder.filePath(QStringLiteral("dir.ini"))));
        SettingsPreferencesStore prefs(m_folder.filePath(QStringLiteral("dir.ini")));
        QVERIFY(QCoro::waitFor(failsWithPreferencesError(prefs.setString(QStringLiteral("k"), QStringLiteral("v")))));
    }

    // A killed process can leave QSettings' lock file behind in a form QSettings cannot tell is
    // abandoned; it would wait about 30 s for it to age. The store takes it over at once.
    void staleLockFileIsTakenOver_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("empty (killed while making it)") << QByteArray();
        QTest::newRow("unreadable") << QByteArray("\x01\x02 not a lock\n");
        // Names this running process as the owner, as happens when the system gives a new process
        // the id of a killed one. Asking whether the owner is still alive would then say yes, so
        // that question alone cannot show the lock to be abandoned.
        QTest::newRow("own process id, reused")
            << (QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n'
                + QSysInfo::machineHostName().toUtf8() + '\n');
    }

    void staleLockFileIsTakenOver()
    {
        QFETCH(QByteArray, contents);
        // Static so that the count goes on from row to row: the three rows use stale-1.ini,
        // stale-2.ini and stale-3.ini, and none meets the files of another.
        static int round = 0;
        const QString file = m_folder.filePath(QStringLiteral("stale-%1.ini").arg(++round));
        {
            // Written by hand before the store exists, as a killed process would have left it. The
            // scope closes the file, so the contents are on disk when the store starts.
            QFile lock(file + QStringLiteral(".lock"));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(contents);
        }
        SettingsPreferencesStore prefs(file);
        QElapsedTimer elapsed;
        elapsed.start();
        QCoro::waitFor(prefs.setString(QStringLiteral("app_ui_mode_v1"), QStringLiteral("mobile")));
        // Far below the 30 s QSettings waits for a lock file to age.
        QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));
        // A separate QSettings reads the file, so the value is known to have been saved and not
        // just kept in the store's memory.
        QCOMPARE(QSettings(file, QSettings::IniFormat).value(QStringLiteral("app_ui_mode_v1")).toString(),
                 QStringLiteral("mobile"));
        QVERIFY(!QFile::exists(file + QStringLiteral(".lock")));
    }

    // While the file is locked by a live owner the write waits on the store's worker; the caller
    // goes on, and reads see the new value at once.
    void writesNeverBlockTheCaller()
    {
        const QString file = m_folder.filePath(QStringLiteral("busy.ini"));
        SettingsPreferencesStore prefs(file);
        // Shows that k has no value before the lock is taken, so the "v" read further down can
        // come only from the write that is still waiting.
        QCOMPARE(QCoro::waitFor(prefs.getString(QStringLiteral("k"))), std::nullopt);

        QLockFile owner(file + QStringLiteral(".lock"));
        // Held before setString is called, since otherwise the write could finish at once and
        // there would be nothing to wait for.
        QVERIFY(owner.tryLock(0));
        QCoro::Task<> writing = prefs.setString(QStringLiteral("k"), QStringLiteral("v"));
        bool timerRan = false;
        // A timer of 0 ms fires on the next pass of the event loop, so it runs only if setString
        // has given control back to this thread.
        QTimer::singleShot(0, [&timerRan] { timerRan = true; });
        QCoreApplication::processEvents();
        QVERIFY(timerRan);
        QCOMPARE(QCoro::waitFor(prefs.getString(QStringLiteral("k"))), std::optional<QString>(QStringLiteral("v")));
        // The read above already gave "v" although the write is not finished: the store answers
        // from memory ahead of the disk.
        QVERIFY(!writing.isReady());
        // The file itself, not through QSettings: the waiting write holds QSettings' shared lock
        // until `owner` lets go, so a QSettings made here would wait for it forever.
        QFile written(file);
        // Either there is no file yet or it has no entry for k; both mean that the waiting write
        // has not reached the disk.
        QVERIFY(!written.open(QIODevice::ReadOnly) || !written.readAll().contains("k="));

        // This has to come before waitFor, which would otherwise wait for a write that is itself
        // waiting for this lock.
        owner.unlock();
        QCoro::waitFor(writing);
        QCOMPARE(QSettings(file, QSettings::IniFormat).value(QStringLiteral("k")).toString(), QStringLiteral("v"));
    }

    void fakeFailureInjection()
    {
        MemoryPreferencesStore prefs(QVariantMap{{QStringLiteral("playback_token"), QStringLiteral("t")}});
        prefs.failOn(QStringLiteral("playback_token"));
        QVERIFY(QCoro::waitFor(failsWithPreferencesError(prefs.getString(QStringLiteral("playback_token")))));
        // Failures go by key, and a key without a value is no failure: "other" was never set, yet
        // reading it succeeds.
        QVERIFY(!QCoro::waitFor(failsWithPreferencesError(prefs.getString(QStringLiteral("other")))));
        prefs.clearFailures();
        // The value given at construction is still there, so an injected failure hides it for a
        // time without removing it.
        QCOMPARE(QCoro::waitFor(prefs.getString(QStringLiteral("playback_token"))),
                 std::optional<QString>(QStringLiteral("t")));
    }
};

QTEST_GUILESS_MAIN(TstPreferencesStore)
#include "tst_preferences_store.moc"
