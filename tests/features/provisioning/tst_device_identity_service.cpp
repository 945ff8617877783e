/*
 * Checks how a device gets a lasting identifier: a stored value is reused, an older key is copied
 * to the current one, and a version 4 UUID is generated when nothing usable is stored. Most tests
 * put an in-memory secure store under the service and compare both the returned text and what the
 * store holds afterwards; the restart test uses the encrypted file store instead. QtTest calls a
 * test once per row of its `_data` function, and the coroutine results are unwrapped by
 * `waitOrThrow`, which also lets store exceptions surface. The environment values are shared by
 * the whole process, so they are emptied after each row.
 */
#include <QtTest>

#include "config/app_config.h"
#include "features/provisioning/device_identity_service.h"
#include "platform/store/encrypted_file_secure_storage.h"
#include "platform/store/memory_secure_storage.h"
#include "platform/store/secure_key_backend.h"
#include "platform/system/secure_random.h"
#include "presentation/live_tv/wait_or_throw.h"
#include "support/temp_folder.h"

#include <QRegularExpression>

namespace {

using Values = QMap<QString, QString>;

} // namespace

class TestDeviceIdentityService : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { AppConfig::setEnvironment({}); }

    // Which stored value becomes the identifier, and what is written under the current key.
    void storedIdentifiers_data()
    {
        QTest::addColumn<Values>("stored");
        QTest::addColumn<QString>("expected");     // "<new>": a generated one
        QTest::addColumn<QString>("currentAfter"); // what device_id_v2 holds afterwards
        QTest::newRow("clean device") << Values{} << "<new>"
                                      << "<new>";
        // The caller gets "id-2" while the store keeps the padded text, so a usable current value
        // is trimmed on reading and not written back.
        QTest::newRow("current kept, blanks around it stay stored")
            << Values{{"device_id_v2", "  id-2 \n"}, {"device_hash_v1", "h"}} << "id-2"
            << "  id-2 \n";
        QTest::newRow("only the older hash: copied, trimmed") << Values{{"device_hash_v1", " hash-1 "}} << "hash-1"
                                                              << "hash-1";
        QTest::newRow("both older keys: the hash wins")
            << Values{{"device_hash_v1", "hash-1"}, {"device_uuid_v1", "uuid-1"}} << "hash-1"
            << "hash-1";
        QTest::newRow("only the older uuid") << Values{{"device_uuid_v1", "uuid-1"}} << "uuid-1"
                                             << "uuid-1";
        QTest::newRow("blank current counts as missing")
            << Values{{"device_id_v2", "   "}, {"device_uuid_v1", "uuid-1"}} << "uuid-1"
            << "uuid-1";
        // Space, tab and empty text are all treated as missing, so the lookup passes through the
        // three keys before it generates.
        QTest::newRow("all blank: generated")
            << Values{{"device_id_v2", " "}, {"device_hash_v1", "\t"}, {"device_uuid_v1", ""}} << "<new>"
            << "<new>";
    }
    void storedIdentifiers()
    {
        QFETCH(Values, stored);
        QFETCH(QString, expected);
        QFETCH(QString, currentAfter);
        auto storage = std::make_shared<MemorySecureStorage>(stored);
        DeviceIdentityService service(storage);
        const QString first = LiveTvTest::waitOrThrow(service.getOrCreateDeviceHash());
        // Random text cannot be listed in the table, so only its length is checked: 32 hex digits
        // plus 4 hyphens make 36.
        if (expected == u"<new>")
            QCOMPARE(first.size(), 36);
        else
            QCOMPARE(first, expected);
        // In a generated row the store must hold exactly the text that was returned; otherwise the
        // next start would yield another identifier.
        QCOMPARE(storage->values().value("device_id_v2"), currentAfter == u"<new>" ? first : currentAfter);
        // The older keys are never touched.
        QCOMPARE(storage->values().value("device_hash_v1"), stored.value("device_hash_v1"));
        QCOMPARE(storage->values().value("device_uuid_v1"), stored.value("device_uuid_v1"));
        // Later calls give the same text and write nothing more.
        const QStringList writesBefore = storage->log().filter("write:");
        QCOMPARE(LiveTvTest::waitOrThrow(service.getOrCreateDeviceHash()), first);
        QCOMPARE(storage->log().filter("write:"), writesBefore);
    }

    // Survives a restart on the real encrypted store.
    void sameIdentifierAcrossRestarts()
    {
        TestSupport::TempFolder folder;
        // Each call builds a new store object over the same file and key file, so the two services
        // share nothing but what is on disk.
        const auto open = [&] {
            return std::make_shared<EncryptedFileSecureStorage>(
                folder.filePath("secure"), nullptr,
                std::make_shared<FileSecureKeyBackend>(folder.filePath("secure.key")));
        };
        // The inner scope ends the first service before the second store is opened, as a process
        // exit would.
        QString first;
        {
            DeviceIdentityService service(open());
            first = LiveTvTest::waitOrThrow(service.getOrCreateDeviceHash());
        }
        DeviceIdentityService again(open());
        QCOMPARE(LiveTvTest::waitOrThrow(again.getOrCreateDeviceHash()), first);
    }

    void uuidShape_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // With zero input only the fixed bits show: the version digit 4 opens the third group and
        // the variant digit 8 opens the fourth.
        QTest::newRow("zeros") << QByteArray(16, '\0') << "00000000-0000-4000-8000-000000000000";
        // Byte 6 turns from ff to 4f and byte 8 from ff to bf, so the version replaces four bits
        // and the variant only two.
        QTest::newRow("ones") << QByteArray(16, '\xff') << "ffffffff-ffff-4fff-bfff-ffffffffffff";
        // Distinct bytes reveal any reordering. Byte 6 goes from 06 to 46 and byte 8 from 08 to
        // 88; the other bytes appear unchanged.
        QTest::newRow("counting") << QByteArray::fromHex("000102030405060708090a0b0c0d0e0f")
                                  << "00010203-0405-4607-8809-0a0b0c0d0e0f";
    }
    void uuidShape()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        FakeSecureRandom random(bytes);
        QCOMPARE(DeviceIdentityService::generateUuidV4(random), expected);
    }

    void generatedIdentifiersAreVersion4()
    {
        // The fourth group may start with 8, 9, a or b, because two bits of that digit stay
        // random.
        static const QRegularExpression shape(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        SodiumSecureRandom random;
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString id = DeviceIdentityService::generateUuidV4(random);
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // A set drops duplicates, so 200 entries mean that no identifier came up twice.
        QCOMPARE(seen.size(), 200);
    }

    void clientInfo_data()
    {
        QTest::addColumn<QString>("env"); // API_BASE_URL in the .env values; null: none
        QTest::addColumn<QString>("apiBaseUrl");
        // A null string leaves the environment empty, as opposed to configuring an empty address.
        QTest::newRow("none configured") << QString() << "";
        QTest::newRow("configured, trailing slashes dropped") << "https://api.example.test//"
                                                              << "https://api.example.test";
        QTest::newRow("not a web URL is ignored") << "ftp://files.example.test"
                                                  << "";
    }
    void clientInfo()
    {
        QFETCH(QString, env);
        QFETCH(QString, apiBaseUrl);
        if (!env.isNull())
            AppConfig::setEnvironment({{QStringLiteral("API_BASE_URL"), env}});
        // Only the older hash is stored, so the expected "hash-9" shows that the client info uses
        // the same lookup as `getOrCreateDeviceHash`.
        DeviceIdentityService service(std::make_shared<MemorySecureStorage>(Values{{"device_hash_v1", "hash-9"}}));
        const DeviceClientInfo info = LiveTvTest::waitOrThrow(service.getClientInfo());
        QCOMPARE(info.apiBaseUrl, apiBaseUrl);
        QCOMPARE(info.packageId, QStringLiteral("com.orvane.androidtv"));
        QCOMPARE(info.deviceHash, QStringLiteral("hash-9"));
    }

    // Store failures reach the caller; no identifier is made up in their place.
    void storeFailuresPropagate_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("read") << int(MemorySecureStorage::Operation::Read);
        QTest::newRow("write") << int(MemorySecureStorage::Operation::Write);
    }
    void storeFailuresPropagate()
    {
        QFETCH(int, operation);
        auto storage = std::make_shared<MemorySecureStorage>();
        // The store starts empty, so the read row fails during the lookup, while the write row
        // gets as far as saving a generated identifier.
        storage->failOn(MemorySecureStorage::Operation(operation));
        DeviceIdentityService service(storage);
        QVERIFY_THROWS_EXCEPTION(SecureStorageException, LiveTvTest::waitOrThrow(service.getClientInfo()));
        // Nothing may be left behind, or a later call could take a half-saved identifier for a
        // real one.
        QVERIFY(storage->values().isEmpty());
    }
};

// The GUI-less main still creates a core application, and the moc include is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDeviceIdentityService)
#include "tst_device_identity_service.moc"
