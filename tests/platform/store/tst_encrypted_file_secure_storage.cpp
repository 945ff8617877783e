/*
 * Exercises a secure store that keeps sealed values in one data file, with the key either in a
 * keychain backend or in a key file, and a small location file that records which of the two holds
 * it. Each test starts in a new temporary folder, and many open a second store on it to see what
 * the first left on disk. A scripted backend plays the keychain, with switches for failing and
 * counters for calls. Task failures are turned into text that the tests compare, where an empty
 * text means success.
 */
#include "platform/store/encrypted_file_secure_storage.h"
#include "platform/store/secure_key_backend.h"

#include "support/temp_folder.h"

#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtTest>

#include <functional>

namespace {

// QCoro::waitFor does not pass exceptions on; this does, as text.
template <typename T>
QCoro::Task<QString> failureOf(QCoro::Task<T> task)
{
    // Awaiting the task rethrows its exception inside this coroutine, where it can be caught. The
    // prefix lets a test check the kind of failure with startsWith without knowing the message.
    try {
        co_await std::move(task);
    } catch (const SecureStorageException &e) {
        co_return QStringLiteral("SecureStorageException: ") + e.message();
    }
    co_return QString();
}

// Blocks until the task ends while the event loop keeps running, so a test can use the outcome
// like the result of a plain call.
template <typename T>
QString failure(QCoro::Task<T> task)
{
    return QCoro::waitFor(failureOf(std::move(task)));
}

// A key place that answers as scripted: no key, a key, or a failure.
class ScriptedKeyBackend final : public SecureKeyBackend {
public:
    explicit ScriptedKeyBackend(QString location)
        : m_location(std::move(location))
    {}

    [[nodiscard]] QString location() const override { return m_location; }
    QCoro::Task<std::optional<QByteArray>> readKey() override
    {
        // Counted before the failure check, so an attempt that throws is a read as well.
        ++reads;
        if (failReads) {
            throw SecureStorageException(QStringLiteral("locked"));
        }
        // An empty optional means that the backend answers but holds no key; a throw means that it
        // cannot answer at all. The store treats the two differently once there is sealed data.
        co_return key;
    }
    QCoro::Task<> writeKey(QByteArray k) override
    {
        ++writes;
        // The throw comes before the assignment, so a failed write leaves the key as it was.
        if (failWrites) {
            throw SecureStorageException(QStringLiteral("no keychain"));
        }
        key = k;
        co_return;
    }

    // Public so that a test can set the answers before a store asks and look at the key and the
    // counters afterwards.
    std::optional<QByteArray> key;
    bool failReads = false;
    bool failWrites = false;
    int reads = 0;
    int writes = 0;

private:
    QString m_location;
};

} // namespace

class TstEncryptedFileSecureStorage : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::TempFolder> m_folder;

    // Makes a new store on the same folder, as a restart of the program would. With no keychain
    // given, the key file is the one place left for the key. The keychain is shared, so a test can
    // hold on to it and change its answers while a store is using it.
    std::unique_ptr<EncryptedFileSecureStorage> makeStore(std::shared_ptr<SecureKeyBackend> keychain = nullptr)
    {
        return std::make_unique<EncryptedFileSecureStorage>(
            m_folder->path(), std::move(keychain),
            std::make_shared<FileSecureKeyBackend>(m_folder->filePath(EncryptedFileSecureStorage::keyFileName())));
    }

    QByteArray dataFile() const { return m_folder->readFile(EncryptedFileSecureStorage::dataFileName()); }

    QStringList damagedFiles() const { return m_folder->fileNames().filter(QStringLiteral(".damaged-")); }

private slots:
    // Qt Test runs init before each test function and before each data row, so no case sees the
    // files of an earlier one.
    void init()
    {
        m_folder = std::make_unique<TestSupport::TempFolder>();
        QVERIFY(m_folder->isValid());
    }

    // Values survive a new store object on the same folder and never appear in clear.
    void roundTripAcrossInstances()
    {
        // Quotes, a newline, braces and letters outside ASCII would show a slip in the escaping or
        // in the conversion to and from UTF-8.
        const QString secret = QStringLiteral("pässwörd-\"1234\"\n{json}");
        {
            auto store = makeStore();
            QCOMPARE(failure(store->write(QStringLiteral("secure_password"), secret)), QString());
            QCOMPARE(failure(store->write(QStringLiteral("secure_username"), QStringLiteral("alice"))), QString());
            QCOMPARE(QCoro::waitFor(store->read(QStringLiteral("secure_password"))), std::optional<QString>(secret));
        }
        // The first store is destroyed by now, so these values can come only from the files.
        auto reopened = makeStore();
        QCOMPARE(QCoro::waitFor(reopened->read(QStringLiteral("secure_password"))), std::optional<QString>(secret));
        QCOMPARE(QCoro::waitFor(reopened->read(QStringLiteral("secure_username"))),
                 std::optional<QString>(QStringLiteral("alice")));
        QCOMPARE(QCoro::waitFor(reopened->read(QStringLiteral("missing"))), std::nullopt);

        const QByteArray onDisk = dataFile();
        QVERIFY(!onDisk.isEmpty());
        QVERIFY(!onDisk.contains("alice"));
        QVERIFY(!onDisk.contains(secret.toUtf8()));
        // JSON escaping would alter the quotes and the newline, so a value stored in clear could
        // slip past the search for the whole text; the digits would still show up.
        QVERIFY(!onDisk.contains("1234"));

        QCOMPARE(m_folder->readFile(EncryptedFileSecureStorage::keyLocationFileName()), QByteArray("file"));
        const QFile::Permissions keyPermissions =
            QFile::permissions(m_folder->filePath(EncryptedFileSecureStorage::keyFileName()));
        // The mask keeps the four read and write bits of group and others. None may be set, so
        // 0600 passes and 0644 would fail with ReadGroup and ReadOther left over.
        QCOMPARE(keyPermissions & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        // The key must not lie in the file it seals. Trimming takes white space off both ends of
        // the key text, as a trailing newline could hide a match.
        QVERIFY(!onDisk.contains(m_folder->readFile(EncryptedFileSecureStorage::keyFileName()).trimmed()));
    }

    // A process killed while saving leaves "<file>.XXXXXX" beside the store (the temporary file
    // an atomic save renames over the file); the next start removes them and nothing else.
    void interruptedSavesAreRemovedAtStart()
    {
        {
            auto store = makeStore();
            QCOMPARE(failure(store->write(QStringLiteral("k"), QStringLiteral("v"))), QString());
        }
        QStringList leftovers;
        for (const QString &name :
             {EncryptedFileSecureStorage::dataFileName(), EncryptedFileSecureStorage::keyFileName(),
              EncryptedFileSecureStorage::keyLocationFileName()}) {
            // QTemporaryFile puts random characters in place of the six X, which gives a name of
            // the form an interrupted save leaves.
            QTemporaryFile interrupted(m_folder->filePath(name) + QStringLiteral(".XXXXXX"));
            // Without this the file would be deleted at the end of the loop body, and the store
            // would find nothing to remove.
            interrupted.setAutoRemove(false);
            QVERIFY(interrupted.open());
            interrupted.write("half a store");
            leftovers << QFileInfo(interrupted.fileName()).fileName();
        }
        // Near misses that must stay: the data file's name with a much longer ending, a
        // six-character ending after the name of a file that is not the store's, and the data
        // file's name with five characters after the dot instead of six.
        const QStringList kept{
            EncryptedFileSecureStorage::dataFileName() + QStringLiteral(".damaged-20260101-101010-000"),
            QStringLiteral("notes.json.Ab12Cd"), EncryptedFileSecureStorage::dataFileName() + QStringLiteral(".Ab12C")};
        for (const QString &name : kept)
            QVERIFY(m_folder->writeFile(name, "x"));
        // Shows that the leftovers exist before the store starts, so that their absence later is
        // the store's doing.
        for (const QString &name : leftovers)
            QVERIFY(m_folder->exists(name));

        auto store = makeStore();
        QCOMPARE(QCoro::waitFor(store->read(QStringLiteral("k"))), std::optional<QString>(QStringLiteral("v")));
        for (const QString &name : leftovers)
            QVERIFY2(!m_folder->exists(name), qPrintable(name));
        for (const QString &name : kept)
            QVERIFY2(m_folder->exists(name), qPrintable(name));
    }

    void removeDeletesOnlyThatKey()
    {
        auto store = makeStore();
        QCoro::waitFor(store->write(QStringLiteral("a"), QStringLiteral("1")));
        QCoro::waitFor(store->write(QStringLiteral("b"), QStringLiteral("2")));
        QCoro::waitFor(store->remove(QStringLiteral("a")));
        // Removing a key that was never stored must leave b alone too.
        QCoro::waitFor(store->remove(QStringLiteral("never-written")));
        auto reopened = makeStore();
        QCOMPARE(QCoro::waitFor(reopened->read(QStringLiteral("a"))), std::nullopt);
        QCOMPARE(QCoro::waitFor(reopened->read(QStringLiteral("b"))), std::optional<QString>(QStringLiteral("2")));
    }

    // Writes started together complete in order; the last one started wins, and a read
    // started between them sees the write before it.
    void concurrentWritesEndWithTheLast()
    {
        auto store = makeStore();
        std::vector<QCoro::Task<>> writes;
        writes.reserve(20);
        // QCoro tasks start running when they are called, so all 20 writes have been started
        // before the first one is waited for.
        for (int i = 0; i < 20; ++i) {
            writes.push_back(store->write(QStringLiteral("k"), QString::number(i)));
        }
        // Started after the write of 19 and before the write of "last", so 19 is the only right
        // answer even though the read is awaited after both were started.
        auto midRead = store->read(QStringLiteral("k"));
        auto last = store->write(QStringLiteral("k"), QStringLiteral("last"));
        for (auto &w : writes) {
            QCoro::waitFor(w);
        }
        QCOMPARE(QCoro::waitFor(midRead), std::optional<QString>(QStringLiteral("19")));
        QCoro::waitFor(last);
        // A new store has to read the file, so this checks the order in which the writes reached
        // the disk and not just the order in memory.
        QCOMPARE(QCoro::waitFor(makeStore()->read(QStringLiteral("k"))),
                 std::optional<QString>(QStringLiteral("last")));
    }

    void damagedFileReadsEmptyAndIsMovedAside_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("truncated") << 0;
        QTest::newRow("garbled bytes") << 1;
        QTest::newRow("empty file") << 2;
        QTest::newRow("other JSON") << 3;
    }

    void damagedFileReadsEmptyAndIsMovedAside()
    {
        QFETCH(int, damage);
        {
            auto store = makeStore();
            QCoro::waitFor(store->write(QStringLiteral("secure_accounts_v1"), QStringLiteral("[{\"u\":1}]")));
        }
        QByteArray bytes = dataFile();
        switch (damage) {
        case 0: bytes.truncate(bytes.size() / 2); break;
        case 1:
            // Changes bytes 0, 7, 14 and so on. XOR with a value other than zero never leaves a
            // byte as it was, so each of them is certain to differ.
            for (qsizetype i = 0; i < bytes.size(); i += 7) {
                bytes[i] = char(bytes[i] ^ 0x5a);
            }
            break;
        case 2: bytes.clear(); break;
        // This parses as JSON but is an array of numbers, so the store has to check the shape of
        // the contents as well as the syntax.
        case 3: bytes = "[1,2,3]"; break;
        }
        QVERIFY(m_folder->writeFile(EncryptedFileSecureStorage::dataFileName(), bytes));

        auto store = makeStore();
        QCOMPARE(QCoro::waitFor(store->read(QStringLiteral("secure_accounts_v1"))), std::nullopt);
        const QStringList aside = damagedFiles();
        QCOMPARE(aside.size(), 1);
        QCOMPARE(m_folder->readFile(aside.first()), bytes); // kept as it was, not overwritten

        // The store keeps working with the key it already had.
        QCOMPARE(failure(store->write(QStringLiteral("app_language"), QStringLiteral("de"))), QString());
        QCOMPARE(QCoro::waitFor(makeStore()->read(QStringLiteral("app_language"))),
                 std::optional<QString>(QStringLiteral("de")));
        // Still one file: the write after the damage made a good data file, and opening that sets
        // nothing aside.
        QCOMPARE(damagedFiles().size(), 1);
    }

    // One value that fails authentication reads as none; the others stay readable.
    void tamperedValueIsSkipped()
    {
        {
            auto store = makeStore();
            QCoro::waitFor(store->write(QStringLiteral("a"), QStringLiteral("first")));
            QCoro::waitFor(store->write(QStringLiteral("b"), QStringLiteral("second")));
        }
        QByteArray bytes = dataFile();
        // The search text is 5 characters long, so + 5 gives the first character of the value and
        // + 40 goes further into it. With a match at 10, the character changed is the one at 55.
        const qsizetype at = bytes.indexOf("\"a\":\"") + 5 + 40;
        // Picks whichever of the two letters is not there already, so the value is sure to change.
        // A plain letter keeps the JSON well formed, and the damage stays within this one value.
        bytes[at] = bytes[at] == 'A' ? 'B' : 'A';
        QVERIFY(m_folder->writeFile(EncryptedFileSecureStorage::dataFileName(), bytes));

        auto store = makeStore();
        QCOMPARE(QCoro::waitFor(store->read(QStringLiteral("a"))), std::nullopt);
        QCOMPARE(QCoro::waitFor(store->read(QStringLiteral("b"))), std::optional<QString>(QStringLiteral("second")));
        // The file as a whole could still be read, so it stays in place, unlike in the damaged
        // file cases.
        QVERIFY(damagedFiles().isEmpty());
    }

    // A value moved under another key does not decrypt there.
    void valuesAreBoundToTheirKey()
    {
        {
            auto store = makeStore();
            QCoro::waitFor(store->write(QStringLiteral("a"), QStringLiteral("first")));
            QCoro::waitFor(store->write(QStringLiteral("b"), QStringLiteral("second")));
        }
        QByteArray bytes = dataFile();
        // Swaps the two names by way of x: a becomes x, b becomes a, x becomes b. Without the
        // third name, renaming a to b would give two entries called b, and the next step would
        // rename both. The sealed values are not touched, so each now stands under the other's
        // name.
        bytes.replace("\"a\":", "\"x\":").replace("\"b\":", "\"a\":").replace("\"x\":", "\"b\":");
        QVERIFY(m_folder->writeFile(EncryptedFileSecureStorage::dataFileName(), bytes));
        auto store = makeStore();
        QCOMPARE(QCoro::waitFor(store->read(QStringLiteral("a"))), std::nullopt);
        QCOMPARE(QCoro::waitFor(store->read(QStringLiteral("b"))), std::nullopt);
    }

    void keyKeptInKeychainWhenItAnswers()
    {
        auto keychain = std::make_shared<ScriptedKeyBackend>(QStringLiteral("keychain"));
        // The temporary store lives until the end of the whole statement, so it is still there
        // while waitFor runs its task.
        QCoro::waitFor(makeStore(keychain)->write(QStringLiteral("a"), QStringLiteral("1")));
        // The backend started without a key, so the store must have made one and handed it over.
        QVERIFY(keychain->key.has_value());
        QVERIFY(!m_folder->exists(EncryptedFileSecureStorage::keyFileName()));
        QCOMPARE(m_folder->readFile(EncryptedFileSecureStorage::keyLocationFileName()), QByteArray("keychain"));
        QCOMPARE(QCoro::waitFor(makeStore(keychain)->read(QStringLiteral("a"))),
                 std::optional<QString>(QStringLiteral("1")));
    }

    void keyFileWhenKeychainFails()
    {
        auto keychain = std::make_shared<ScriptedKeyBackend>(QStringLiteral("keychain"));
        // With both switches on, the store can neither find a key in the keychain nor put one
        // there, which leaves the key file.
        keychain->failReads = true;
        keychain->failWrites = true;
        QCoro::waitFor(makeStore(keychain)->write(QStringLiteral("a"), QStringLiteral("1")));
        QVERIFY(m_folder->exists(EncryptedFileSecureStorage::keyFileName()));
        QCOMPARE(m_folder->readFile(EncryptedFileSecureStorage::keyLocationFileName()), QByteArray("file"));
        // Recorded as a file key: the keychain is not asked again.
        keychain->failReads = false;
        const int readsBefore = keychain->reads;
        // The keychain would now answer that it has no key. The value is readable all the same,
        // because the location file sends the store straight to the key file.
        QCOMPARE(QCoro::waitFor(makeStore(keychain)->read(QStringLiteral("a"))),
                 std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(keychain->reads, readsBefore);
    }

    // Data sealed with a key that cannot be read now: operations fail, and no new key is made.
    void unreadableKeyIsNeverReplaced()
    {
        auto keychain = std::make_shared<ScriptedKeyBackend>(QStringLiteral("keychain"));
        QCoro::waitFor(makeStore(keychain)->write(QStringLiteral("a"), QStringLiteral("1")));
        // Copies taken before the failures, so that the key and the sealed file can be compared
        // byte for byte afterwards.
        const QByteArray originalKey = *keychain->key;
        const QByteArray sealedFile = dataFile();

        keychain->failReads = true;
        auto store = makeStore(keychain);
        QVERIFY(failure(store->read(QStringLiteral("a"))).startsWith(QStringLiteral("SecureStorageException")));
        QVERIFY(failure(store->write(QStringLiteral("b"), QStringLiteral("2")))
                    .startsWith(QStringLiteral("SecureStorageException")));
        // The one write is the first store's, when it made the key; the failed operations must add
        // none.
        QCOMPARE(keychain->writes, 1);
        QCOMPARE(*keychain->key, originalKey);
        QVERIFY(!m_folder->exists(EncryptedFileSecureStorage::keyFileName()));
        QCOMPARE(dataFile(), sealedFile);

        // Once the keychain answers again, everything is there.
        keychain->failReads = false;
        // This is the store whose reads failed before, so a failed key read must not be remembered
        // as final: the next operation asks the keychain again.
        QCOMPARE(QCoro::waitFor(store->read(QStringLiteral("a"))), std::optional<QString>(QStringLiteral("1")));
    }

    void missingKeyFileWithDataFails()
    {
        QCoro::waitFor(makeStore()->write(QStringLiteral("a"), QStringLiteral("1")));
        QVERIFY(QFile::remove(m_folder->filePath(EncryptedFileSecureStorage::keyFileName())));
        auto store = makeStore();
        // A new key could not open the value sealed with the lost one, so the write has to fail
        // instead of starting over with a fresh key file.
        QVERIFY(!failure(store->write(QStringLiteral("a"), QStringLiteral("2"))).isEmpty());
        QVERIFY(!m_folder->exists(EncryptedFileSecureStorage::keyFileName()));
    }

    // A data path that cannot be read or replaced (a folder stands there): both fail to the caller.
    void fileFailuresPropagate()
    {
        QVERIFY(QDir().mkpath(m_folder->filePath(EncryptedFileSecureStorage::dataFileName())));
        auto store = makeStore();
        QVERIFY(failure(store->write(QStringLiteral("a"), QStringLiteral("2")))
                    .startsWith(QStringLiteral("SecureStorageException")));
        QVERIFY(failure(store->read(QStringLiteral("a"))).startsWith(QStringLiteral("SecureStorageException")));
        // Failing to read the path is not the same as reading damaged contents, so nothing is
        // moved aside.
        QVERIFY(damagedFiles().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstEncryptedFileSecureStorage)
#include "tst_encrypted_file_secure_storage.moc"
