/*
 * Checks how a playlist link is chosen between a manual and a server URL, and how links and the
 * playback token leave the plain preferences file for the secure store. Each test seeds one or
 * both stores in its own temporary folder, drives `PlaylistSourceManager` or `AppPrefs` over them,
 * and then looks at the returned value and at what remains in each store. The calls are
 * coroutines, so the tests block on them with `QCoro::waitFor`, or with `waitOrThrow` where an
 * exception is expected. Reads have side effects here: getting a link or token is what moves it,
 * so seeding has to come before the first get.
 */
#include <QTest>

#include "features/provisioning/app_prefs.h"
#include "features/provisioning/playlist_source_manager.h"
#include "platform/store/encrypted_file_secure_storage.h"
#include "platform/store/memory_secure_storage.h"
#include "platform/store/secure_key_backend.h"
#include "platform/store/settings_preferences_store.h"
#include "support/temp_folder.h"
#include "presentation/live_tv/wait_or_throw.h"

#include <QCoroTask>
#include <QRegularExpression>
#include <QSettings>

// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(PlaylistSource)

namespace {

// A stored value: absent, blank or a URL.
enum class Stored { absent, blank, url };

// Gives the words used in the data row labels. `url` leaves the switch and returns at the end, so
// every path yields a value, while a switch without a default lets the compiler warn about a new
// enumerator.
QString storedName(Stored s)
{
    switch (s) {
    case Stored::absent: return QStringLiteral("absent");
    case Stored::blank: return QStringLiteral("blank");
    case Stored::url: break;
    }
    return QStringLiteral("url");
}

} // namespace

// Holds no fields, so the tests share nothing and can run alone or in any order. Qt Test pairs a
// slot whose name ends in `_data` with the slot of the same name and runs the latter once per row.
class TestPlaylistSourceManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every combination of the flag (absent, false, true) and the two URLs (absent, blank, set).
    void everyCombination_data()
    {
        // The two URL columns carry `Stored` as its number, 0 absent, 1 blank, 2 url, and the test
        // casts it back. Reordering that enum or adding to it means adjusting the loop bounds
        // below. The loops give 3 x 3 x 3 = 27 rows.
        QTest::addColumn<int>("flag"); // -1 absent, 0 false, 1 true
        QTest::addColumn<int>("manual");
        QTest::addColumn<int>("server");
        for (int flag = -1; flag <= 1; ++flag) {
            for (int manual = 0; manual < 3; ++manual) {
                for (int server = 0; server < 3; ++server) {
                    // The label is built printf-style, for example "flag=-1 manual=absent
                    // server=blank", so a failing row names its own combination.
                    QTest::addRow("flag=%d manual=%s server=%s", flag, qPrintable(storedName(Stored(manual))),
                                  qPrintable(storedName(Stored(server))))
                        << flag << manual << server;
                }
            }
        }
    }
    void everyCombination()
    {
        QFETCH(int, flag);
        QFETCH(int, manual);
        QFETCH(int, server);
        TestSupport::TempFolder folder;
        const QString ini = folder.filePath(QStringLiteral("prefs.ini"));
        {
            // The inner scope matters: the `QSettings` destructor writes pending changes to disk,
            // so the file is complete before the store under test opens it.
            QSettings settings(ini, QSettings::IniFormat);
            // For -1 the key is not written at all, which keeps "never set" apart from a stored
            // false.
            if (flag >= 0)
                settings.setValue(QStringLiteral("use_manual_playlist"), flag == 1);
            // Blank here means whitespace, not an empty string, and the real URLs carry spaces or
            // a newline around them. The expected values below have none of that, so the rows also
            // cover trimming.
            if (Stored(manual) != Stored::absent)
                settings.setValue(QStringLiteral("m3u_url_manual"), Stored(manual) == Stored::blank
                                                                        ? QStringLiteral("  \t")
                                                                        : QStringLiteral("  http://manual/list.m3u "));
            if (Stored(server) != Stored::absent)
                settings.setValue(QStringLiteral("m3u_url_server"),
                                  Stored(server) == Stored::blank ? QStringLiteral(" ")
                                                                  : QStringLiteral("http://server/get.php?x=1\n"));
        }
        // The key file lies beside the `secure` folder, not in it. The same two paths must be used
        // again when the store is reopened, or the second round could not read what the first one
        // wrote.
        auto secure = std::make_shared<EncryptedFileSecureStorage>(
            folder.filePath(QStringLiteral("secure")), nullptr,
            std::make_shared<FileSecureKeyBackend>(folder.filePath(QStringLiteral("secure.key"))));
        PlaylistSourceManager manager(std::make_shared<SettingsPreferencesStore>(ini), secure);

        // An absent flag counts as false.
        const bool useManual = flag == 1;
        const bool hasManual = Stored(manual) == Stored::url;
        const bool hasServer = Stored(server) == Stored::url;
        PlaylistSource expected = PlaylistSource::none;
        QString url;
        // The manual link wins only when the flag is on and the link is not blank; otherwise the
        // server link is used if there is one. With flag=1, manual blank and server set, the
        // result is server. With flag=0, manual set and server absent it is none, because a manual
        // link is no fallback while the flag is off.
        if (useManual && hasManual) {
            expected = PlaylistSource::manual;
            url = QStringLiteral("http://manual/list.m3u");
        } else if (hasServer) {
            expected = PlaylistSource::server;
            url = QStringLiteral("http://server/get.php?x=1");
        }
        // The multi-argument `arg()` takes strings only, so the bools are turned into words first.
        auto b = [](bool v) { return v ? "true" : "false"; };
        const QString line =
            QStringLiteral(
                "[PlaylistSourceManager] Final M3U source chosen: %1. useManual=%2, hasManual=%3, hasServer=%4")
                .arg(playlistSourceName(expected), b(useManual), b(hasManual), b(hasServer));
        // The links move from the preferences to the secure store on the first read; the second
        // read, from new store objects on the same files, finds the same choice.
        for (int round = 0; round < 2; ++round) {
            // The text must match the whole debug line, and one call covers one message. It is
            // therefore repeated in each round before the read, and the test fails if the line
            // never appears.
            QTest::ignoreMessage(QtDebugMsg, qPrintable(line));
            const PlaylistSelection selection = QCoro::waitFor(manager.resolveSelection());
            QCOMPARE(selection.source, expected);
            // Checked apart from the value, since `value_or` would make a present but empty URL
            // look the same as no URL.
            QCOMPARE(selection.m3uUrl.has_value(), expected != PlaylistSource::none);
            QCOMPARE(selection.m3uUrl.value_or(QString()), url);
            QSettings settings(ini, QSettings::IniFormat);
            // Both keys must be gone whichever source was chosen, including blank values and a
            // link that lost the choice. The flag is no link and stays in the preferences exactly
            // as it was, absent or present.
            QVERIFY(!settings.contains(QStringLiteral("m3u_url_manual")));
            QVERIFY(!settings.contains(QStringLiteral("m3u_url_server")));
            QCOMPARE(settings.contains(QStringLiteral("use_manual_playlist")), flag >= 0);
            // The new manager gets stores built from the paths alone, so the next round can
            // succeed only with what reached the disk.
            manager = PlaylistSourceManager(
                std::make_shared<SettingsPreferencesStore>(ini),
                std::make_shared<EncryptedFileSecureStorage>(
                    folder.filePath(QStringLiteral("secure")), nullptr,
                    std::make_shared<FileSecureKeyBackend>(folder.filePath(QStringLiteral("secure.key")))));
        }
    }

    void sourceTexts()
    {
        QCOMPARE(playlistSourceText(PlaylistSource::server), QStringLiteral("PlaylistSource.server"));
        QCOMPARE(playlistSourceText(PlaylistSource::manual), QStringLiteral("PlaylistSource.manual"));
        QCOMPARE(playlistSourceText(PlaylistSource::none), QStringLiteral("PlaylistSource.none"));
        // Pins the relative order of the enumerators, so that reordering them fails here.
        QVERIFY(int(PlaylistSource::server) < int(PlaylistSource::manual));
        QVERIFY(int(PlaylistSource::manual) < int(PlaylistSource::none));
    }

    void serverUrlSavedTrimmedOrRemoved_data()
    {
        QTest::addColumn<QString>("url");    // null: none
        QTest::addColumn<QString>("stored"); // null: key removed
        // A literal streamed into a row becomes a `QString`, so it fits the column, while
        // `QString()` stays null and marks the missing case.
        QTest::newRow("trimmed") << " http://p/list.m3u \n"
                                 << "http://p/list.m3u";
        QTest::newRow("blank removes") << "   " << QString();
        QTest::newRow("none removes") << QString() << QString();
    }
    void serverUrlSavedTrimmedOrRemoved()
    {
        QFETCH(QString, url);
        QFETCH(QString, stored);
        TestSupport::TempFolder folder;
        const QString ini = folder.filePath(QStringLiteral("prefs.ini"));
        auto prefs = std::make_shared<SettingsPreferencesStore>(ini);
        auto secure = std::make_shared<MemorySecureStorage>();
        AppPrefs appPrefs(prefs, secure);
        QCoro::waitFor(prefs->setString(QStringLiteral("m3u_url_server"), QStringLiteral("http://old")));
        // A null string becomes `nullopt`, whereas "   " is passed on as a real but blank string.
        // Both must end in removal.
        QCoro::waitFor(appPrefs.saveServerM3uUrl(url.isNull() ? std::nullopt : std::optional<QString>(url)));
        const std::optional<QString> value = QCoro::waitFor(appPrefs.getServerM3uUrl());
        QCOMPARE(value.has_value(), !stored.isNull());
        QCOMPARE(value.value_or(QString()), stored);
        // Looks into the memory store directly, so the check does not depend on the getter that
        // was just used.
        QCOMPARE(secure->values().contains(QStringLiteral("m3u_url_server")), !stored.isNull());
        // The old copy in the preferences is gone either way.
        QVERIFY(!QSettings(ini, QSettings::IniFormat).contains(QStringLiteral("m3u_url_server")));

        // In the two removing rows the key is already gone at this point, so this also covers
        // clearing when there is nothing to clear.
        QCoro::waitFor(appPrefs.clearServerM3uUrl());
        QVERIFY(!QCoro::waitFor(appPrefs.getServerM3uUrl()).has_value());
        QVERIFY(secure->values().isEmpty());
    }

    // Playlist links stored by an earlier version in the preferences file (readable by others)
    // move to the secure store once, on the real stores, and nothing is lost on the way.
    void playlistLinksMoveToTheSecureStore()
    {
        TestSupport::TempFolder folder;
        const QString ini = folder.filePath(QStringLiteral("prefs.ini"));
        const QString server =
            QStringLiteral("http://srv.example:8080/get.php?username=alice&password=s3cr3t&type=m3u");
        const QString manual = QStringLiteral("http://man.example/get.php?username=bob&password=hunter2");
        {
            QSettings settings(ini, QSettings::IniFormat);
            settings.setValue(QStringLiteral("m3u_url_server"), server);
            settings.setValue(QStringLiteral("m3u_url_manual"), manual);
            settings.setValue(QStringLiteral("use_manual_playlist"), true);
            settings.setValue(QStringLiteral("app_ui_mode_v1"), QStringLiteral("tv"));
        }
        // Each call builds a new store object over the same files, so what a later one reads must
        // come from disk.
        auto openSecure = [&folder] {
            return std::make_shared<EncryptedFileSecureStorage>(
                folder.filePath(QStringLiteral("secure")), nullptr,
                std::make_shared<FileSecureKeyBackend>(folder.filePath(QStringLiteral("secure.key"))));
        };
        {
            auto secure = openSecure();
            // An unrelated entry is placed in the secure store before the move, to show at the end
            // that adding the links does not disturb it.
            QCoro::waitFor(secure->write(QStringLiteral("saved_accounts_v1"), QStringLiteral("[]")));
            // The pattern needs to match only part of the message, so the useManual and hasServer
            // details can be left out.
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Final M3U source chosen: manual")));
            PlaylistSourceManager manager(std::make_shared<SettingsPreferencesStore>(ini), secure);
            // This one call asks for the manual link, yet it must move the server link as well;
            // the key count below depends on that.
            QCOMPARE(QCoro::waitFor(manager.resolveSelection()).m3uUrl.value_or(QString()), manual);
        }
        // The preferences file keeps its other values and no link; no file holds them in the clear.
        QSettings settings(ini, QSettings::IniFormat);
        // Four keys were written and two links have left, so `use_manual_playlist` and
        // `app_ui_mode_v1` remain.
        QCOMPARE(settings.allKeys().size(), 2);
        QCOMPARE(settings.value(QStringLiteral("app_ui_mode_v1")).toString(), QStringLiteral("tv"));
        // The two passwords are plain letters and digits, which INI escaping leaves unchanged, so
        // a raw byte search would find them. Directories are passed over here; the files in
        // `secure` are searched in the next loop.
        for (const QString &name : folder.fileNames()) {
            if (QFileInfo(folder.filePath(name)).isFile())
                QVERIFY2(!folder.readFile(name).contains("s3cr3t") && !folder.readFile(name).contains("hunter2"),
                         qPrintable(name));
        }
        // Both links contain the word "password", so one search covers the two of them.
        for (const QString &name : folder.fileNames(QStringLiteral("secure")))
            QVERIFY(!folder.readFile(QStringLiteral("secure/") + name).contains("password"));

        // A later start reads both links back from the secure store; the other keys stay.
        auto secure = openSecure();
        AppPrefs appPrefs(std::make_shared<SettingsPreferencesStore>(ini), secure);
        // The preferences no longer hold either link, so these values can only come from the
        // secure store.
        QCOMPARE(QCoro::waitFor(appPrefs.getServerM3uUrl()).value_or(QString()), server);
        QCOMPARE(QCoro::waitFor(appPrefs.getManualM3uUrl()).value_or(QString()), manual);
        QCOMPARE(QCoro::waitFor(secure->read(QStringLiteral("saved_accounts_v1"))).value_or(QString()),
                 QStringLiteral("[]"));
    }

    // When the secure store cannot take the link, it stays where it was.
    void playlistLinkStaysWhenTheSecureStoreFails()
    {
        TestSupport::TempFolder folder;
        const QString ini = folder.filePath(QStringLiteral("prefs.ini"));
        auto prefs = std::make_shared<SettingsPreferencesStore>(ini);
        QCoro::waitFor(
            prefs->setString(QStringLiteral("m3u_url_server"), QStringLiteral("http://s/get.php?password=p")));
        auto secure = std::make_shared<MemorySecureStorage>();
        // Only writes are made to fail, so the move breaks at the point where the link would be
        // stored.
        secure->failOn(MemorySecureStorage::Operation::Write);
        AppPrefs appPrefs(prefs, secure);
        // The failure has to reach the caller as an exception rather than look like "no link
        // stored".
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, LiveTvTest::waitOrThrow(appPrefs.getServerM3uUrl()));
        // Holds the order of the move in place: write to the secure store first, remove from the
        // preferences after. The other way round, a failed write would lose the link.
        QCOMPARE(QCoro::waitFor(prefs->getString(QStringLiteral("m3u_url_server"))).value_or(QString()),
                 QStringLiteral("http://s/get.php?password=p"));
        secure->clearFailures();
        // The same `AppPrefs` object is used again, so a failed move must not be remembered as
        // done; the next read retries it and only then removes the old copy.
        QCOMPARE(QCoro::waitFor(appPrefs.getServerM3uUrl()).value_or(QString()),
                 QStringLiteral("http://s/get.php?password=p"));
        QVERIFY(!QCoro::waitFor(prefs->getString(QStringLiteral("m3u_url_server"))).has_value());
    }

    // The token is issued into the preferences; it is read from the secure store, moved there once.
    void playbackTokenMovesToSecureStore_data()
    {
        QTest::addColumn<QString>("issued");   // null: none in the preferences
        QTest::addColumn<QString>("secured");  // null: none in the secure store
        QTest::addColumn<QString>("expected"); // null: none
        // Null and blank are different inputs in these rows. A null `issued` says nothing and
        // leaves the secured token in force, so " tok-2 " is returned trimmed. A blank `issued`
        // withdraws the token, so tok-4 is deleted.
        QTest::newRow("nothing anywhere") << QString() << QString() << QString();
        QTest::newRow("issued, trimmed") << "  tok-1 \t" << QString() << "tok-1";
        QTest::newRow("issued blank") << "   " << QString() << QString();
        QTest::newRow("already secured") << QString() << " tok-2 "
                                         << "tok-2";
        QTest::newRow("newly issued replaces secured") << "tok-3"
                                                       << "tok-old"
                                                       << "tok-3";
        QTest::newRow("issued blank removes secured") << " "
                                                      << "tok-4" << QString();
    }
    void playbackTokenMovesToSecureStore()
    {
        QFETCH(QString, issued);
        QFETCH(QString, secured);
        QFETCH(QString, expected);
        TestSupport::TempFolder folder;
        const QString ini = folder.filePath(QStringLiteral("prefs.ini"));
        auto prefs = std::make_shared<SettingsPreferencesStore>(ini);
        auto secure = std::make_shared<EncryptedFileSecureStorage>(
            folder.filePath(QStringLiteral("secure")), nullptr,
            std::make_shared<FileSecureKeyBackend>(folder.filePath(QStringLiteral("secure.key"))));
        // Null columns skip the write, so the key is truly missing and not stored as an empty
        // string.
        if (!issued.isNull())
            QCoro::waitFor(prefs->setString(QStringLiteral("playback_token"), issued));
        if (!secured.isNull())
            QCoro::waitFor(secure->write(QStringLiteral("playback_token"), secured));

        AppPrefs appPrefs(prefs, secure);
        // The first round does the move and the second reads with the preferences already emptied.
        // In the row with tok-3 and tok-old, getting tok-3 twice shows that the secured value was
        // overwritten and not just passed over once.
        for (int round = 0; round < 2; ++round) {
            const std::optional<QString> token = QCoro::waitFor(appPrefs.getPlaybackToken());
            QCOMPARE(token.has_value(), !expected.isNull());
            QCOMPARE(token.value_or(QString()), expected);
            QVERIFY(!QCoro::waitFor(prefs->getString(QStringLiteral("playback_token"))).has_value());
        }
        // A withdrawn token is gone from the secure store too.
        if (expected.isNull())
            QVERIFY(!QCoro::waitFor(secure->read(QStringLiteral("playback_token"))).has_value());
        // Not left in the clear anywhere in the folder.
        if (!expected.isNull()) {
            // Done only when a token is expected: any byte array contains the empty one, so the
            // search below would fail for a null `expected`.
            QVERIFY(!QSettings(ini, QSettings::IniFormat).contains(QStringLiteral("playback_token")));
            for (const QString &name : folder.fileNames(QStringLiteral("secure")))
                QVERIFY(!folder.readFile(QStringLiteral("secure/") + name).contains(expected.toUtf8()));
        }
    }

    void tokenStaysIssuedWhenSecureWriteFails()
    {
        TestSupport::TempFolder folder;
        auto prefs = std::make_shared<SettingsPreferencesStore>(folder.filePath(QStringLiteral("prefs.ini")));
        auto secure = std::make_shared<MemorySecureStorage>();
        secure->failOn(MemorySecureStorage::Operation::Write);
        QCoro::waitFor(prefs->setString(QStringLiteral("playback_token"), QStringLiteral("tok")));
        AppPrefs appPrefs(prefs, secure);
        // Same rule as for the links: a failed secure write is reported, and the issued token
        // stays in the preferences for the next attempt.
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, LiveTvTest::waitOrThrow(appPrefs.getPlaybackToken()));
        QCOMPARE(QCoro::waitFor(prefs->getString(QStringLiteral("playback_token"))).value_or(QString()),
                 QStringLiteral("tok"));
        secure->clearFailures();
        QCOMPARE(QCoro::waitFor(appPrefs.getPlaybackToken()).value_or(QString()), QStringLiteral("tok"));
        // Confirms that the retry stored the token, and did not merely return it from the
        // preferences.
        QCOMPARE(secure->values().value(QStringLiteral("playback_token")), QStringLiteral("tok"));
    }
};

// Runs the tests under a `QCoreApplication`, which provides an event loop for the waits without
// needing a display. The moc include after it is required because the `Q_OBJECT` class is defined
// in a source file, not a header.
QTEST_GUILESS_MAIN(TestPlaylistSourceManager)
#include "tst_playlist_source_manager.moc"
