#include "platform/store/memory_preferences_store.h"
#include "platform/store/settings_preferences_store.h"

#include "support/temp_folder.h"

#include <QCoroTask>
#include <QtTest>

namespace {

template <typename T>
QCoro::Task<bool> failsWithPreferencesError(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const PreferencesStoreException &) {
        co_return true;
    }
    co_return false;
}

} // namespace

class TstPreferencesStore : public QObject {
    Q_OBJECT

    TestSupport::TempFolder m_folder;

    std::unique_ptr<PreferencesStore> make(const QString &kind, const QString &file)
    {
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
        QCOMPARE(QCoro::waitFor(prefs->getBool(QStringLiteral("use_manual_playlist"))), false);

        QCoro::waitFor(prefs->setString(QStringLiteral("m3u_url_server"), QStringLiteral("http://h/list.m3u?a=1&b=2")));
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
        SettingsPreferencesStore reopened(file);
        QCOMPARE(QCoro::waitFor(reopened.getString(QStringLiteral("app_ui_mode_v1"))),
                 std::optional<QString>(QStringLiteral("tv")));
        QCOMPARE(QCoro::waitFor(reopened.getBool(QStringLiteral("flag"))), true);
    }

    void unwritableSettingsFail()
    {
        QVERIFY(QDir().mkpath(m_folder.filePath(QStringLiteral("dir.ini"))));
        SettingsPreferencesStore prefs(m_folder.filePath(QStringLiteral("dir.ini")));
        QVERIFY(QCoro::waitFor(failsWithPreferencesError(prefs.setString(QStringLiteral("k"), QStringLiteral("v")))));
    }

    void fakeFailureInjection()
    {
        MemoryPreferencesStore prefs(QVariantMap{{QStringLiteral("playback_token"), QStringLiteral("t")}});
        prefs.failOn(QStringLiteral("playback_token"));
        QVERIFY(QCoro::waitFor(failsWithPreferencesError(prefs.getString(QStringLiteral("playback_token")))));
        QVERIFY(!QCoro::waitFor(failsWithPreferencesError(prefs.getString(QStringLiteral("other")))));
        prefs.clearFailures();
        QCOMPARE(QCoro::waitFor(prefs.getString(QStringLiteral("playback_token"))),
                 std::optional<QString>(QStringLiteral("t")));
    }
};

QTEST_GUILESS_MAIN(TstPreferencesStore)
#include "tst_preferences_store.moc"
