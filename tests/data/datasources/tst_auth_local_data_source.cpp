#include "data/datasources/auth_local_data_source_impl.h"
#include "platform/store/encrypted_file_secure_storage.h"
#include "support/temp_folder.h"

#include <QtTest>

namespace {

const QString kList = QStringLiteral("secure_accounts_v1");
const QString kActive = QStringLiteral("secure_active_account_v1");

QString names(const QList<AuthCredentials> &accounts)
{
    QStringList out;
    for (const auto &a : accounts)
        out << a.username;
    return out.join(',');
}

} // namespace

class TestAuthLocalDataSource : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void storedFormatIsExact();
    void emptyListIgnoresSingleKeys();
    void migratesFromSingleKeys_data();
    void migratesFromSingleKeys();
    void unreadableEntryIsSkipped();
    void entryWithoutPasswordDisappearsOnNextWrite();
    void saveReplacesSameAccountAndPutsItFirst();
    void activatingKeepsOrderSavingMovesToFront();
    void removingActiveAccount();
    void activeKeyMatchingNothingGivesNewest();
    void overlappingSavesKeepEveryChange();

private:
    template <typename T>
    T wait(QCoro::Task<T> task)
    {
        return QCoro::waitFor(std::move(task));
    }
    void put(const QString &key, const QString &value) { wait(m_storage->write(key, value)); }
    std::optional<QString> get(const QString &key) { return wait(m_storage->read(key)); }

    std::unique_ptr<TestSupport::TempFolder> m_folder;
    std::shared_ptr<SecureStorage> m_storage;
    std::unique_ptr<AuthLocalDataSourceImpl> m_store;
};

void TestAuthLocalDataSource::init()
{
    m_folder = std::make_unique<TestSupport::TempFolder>();
    QVERIFY(m_folder->isValid());
    m_storage = std::make_shared<EncryptedFileSecureStorage>(
        m_folder->path(), nullptr, std::make_shared<FileSecureKeyBackend>(m_folder->filePath("key")));
    m_store = std::make_unique<AuthLocalDataSourceImpl>(m_storage);
}

void TestAuthLocalDataSource::cleanup()
{
    m_store.reset();
    m_storage.reset();
    m_folder.reset();
}

void TestAuthLocalDataSource::storedFormatIsExact()
{
    wait(m_store->saveCredentials({" Host.TV:8080/ ", " Bob ", " p\"w "}));
    QCOMPARE(get(kList),
             QStringLiteral("[{\"baseUrl\":\"http://host.tv:8080\",\"username\":\"Bob\",\"password\":\"p\\\"w\"}]"));
    QCOMPARE(get(kActive), QStringLiteral("http://host.tv:8080|bob"));
    QCOMPARE(get("secure_base_url"), QStringLiteral("http://host.tv:8080"));
    QCOMPARE(get("secure_username"), QStringLiteral("Bob"));
    QCOMPARE(get("secure_password"), QStringLiteral("p\"w"));
}

void TestAuthLocalDataSource::emptyListIgnoresSingleKeys()
{
    put(kList, "[]");
    put("secure_base_url", "http://h");
    put("secure_username", "u");
    put("secure_password", "p");
    QVERIFY(wait(m_store->getSavedAccounts()).isEmpty());
    QVERIFY(!wait(m_store->getSavedCredentials()).has_value());
    QCOMPARE(get(kList), QStringLiteral("[]"));
}

void TestAuthLocalDataSource::migratesFromSingleKeys_data()
{
    QTest::addColumn<QString>("storedList"); // "<none>": key absent
    QTest::addColumn<bool>("listKeyKept");
    QTest::newRow("no list") << "<none>" << false;
    QTest::newRow("empty text") << "" << false;
    QTest::newRow("not JSON") << "{not json" << false;
    QTest::newRow("JSON but not a list") << "{\"a\":1}" << false;
    // Every entry unreadable: nothing readable is stored, so the single keys still count.
    QTest::newRow("every entry unreadable")
        << "[{\"baseUrl\":\"http://a\",\"username\":7,\"password\":\"p\"},{\"baseUrl\":[]}]" << false;
}

void TestAuthLocalDataSource::migratesFromSingleKeys()
{
    QFETCH(QString, storedList);
    if (storedList != QLatin1String("<none>"))
        put(kList, storedList);
    put("secure_base_url", "host.tv/");
    put("secure_username", " u ");
    put("secure_password", "p");
    const QList<AuthCredentials> accounts = wait(m_store->getSavedAccounts());
    QCOMPARE(accounts.size(), 1);
    QCOMPARE(accounts.first().baseUrl, QStringLiteral("http://host.tv"));
    QCOMPARE(accounts.first().username, QStringLiteral("u"));
    const QString expected1 =
        QString::fromUtf8("[{\"baseUrl\":\"http://host.tv\",\"username\":\"u\",\"password\":\"p\"}]");
    QCOMPARE(get(kList), expected1);
    QCOMPARE(get(kActive), QStringLiteral("http://host.tv|u"));
    // The single keys are never deleted by loading.
    QCOMPARE(get("secure_username"), QStringLiteral(" u "));
}

void TestAuthLocalDataSource::unreadableEntryIsSkipped()
{
    put(kList, "[{\"baseUrl\":\"http://a\",\"username\":7,\"password\":\"p\"},5,\"x\",{\"baseUrl\":\"http://"
               "b\",\"username\":\"bee\",\"password\":\"q\"}]");
    put("secure_base_url", "http://single");
    put("secure_username", "single");
    put("secure_password", "p");
    const QList<AuthCredentials> accounts = wait(m_store->getSavedAccounts());
    QCOMPARE(names(accounts), QStringLiteral("bee"));
    QVERIFY(get(kList).has_value());
}

void TestAuthLocalDataSource::entryWithoutPasswordDisappearsOnNextWrite()
{
    put(kList, "[{\"baseUrl\":\"http://a\",\"username\":\"nopw\"},{\"baseUrl\":\"http://"
               "b\",\"username\":\"bee\",\"password\":null},{\"baseUrl\":\"http://"
               "c\",\"username\":\"cee\",\"password\":\"p\"}]");
    QCOMPARE(names(wait(m_store->getSavedAccounts())), QStringLiteral("cee"));
    wait(m_store->saveCredentials({"http://d", "dee", "p"}));
    const QString expected2 =
        QString::fromUtf8("[{\"baseUrl\":\"http://d\",\"username\":\"dee\",\"password\":\"p\"},{\"baseUrl\":\"http://"
                          "c\",\"username\":\"cee\",\"password\":\"p\"}]");
    QCOMPARE(get(kList), expected2);
}

void TestAuthLocalDataSource::saveReplacesSameAccountAndPutsItFirst()
{
    wait(m_store->saveCredentials({"http://host.tv", "alice", "old"}));
    wait(m_store->saveCredentials({"http://other.tv", "bob", "p"}));
    wait(m_store->saveCredentials({"host.tv/", "  ALICE ", "new"}));
    const QList<AuthCredentials> accounts = wait(m_store->getSavedAccounts());
    QCOMPARE(names(accounts), QStringLiteral("ALICE,bob"));
    QCOMPARE(accounts.first().password, QStringLiteral("new"));
    QCOMPARE(wait(m_store->getSavedCredentials())->username, QStringLiteral("ALICE"));
}

void TestAuthLocalDataSource::activatingKeepsOrderSavingMovesToFront()
{
    wait(m_store->saveCredentials({"http://h", "c", "p"}));
    wait(m_store->saveCredentials({"http://h", "b", "p"}));
    wait(m_store->saveCredentials({"http://h", "a", "p"}));
    wait(m_store->setActiveCredentials({"http://h", "B", "p"}));
    QCOMPARE(names(wait(m_store->getSavedAccounts())), QStringLiteral("a,b,c"));
    QCOMPARE(wait(m_store->getSavedCredentials())->username, QStringLiteral("b"));
    QCOMPARE(get("secure_username"), QStringLiteral("B"));
    // Activating an unknown account adds it first.
    wait(m_store->setActiveCredentials({"http://h", "new", "p"}));
    QCOMPARE(names(wait(m_store->getSavedAccounts())), QStringLiteral("new,a,b,c"));
    wait(m_store->saveCredentials({"http://h", "b", "p"}));
    QCOMPARE(names(wait(m_store->getSavedAccounts())), QStringLiteral("b,new,a,c"));
}

void TestAuthLocalDataSource::removingActiveAccount()
{
    wait(m_store->saveCredentials({"http://h", "c", "p"}));
    wait(m_store->saveCredentials({"http://h", "b", "p"}));
    wait(m_store->saveCredentials({"http://h", "a", "pa"}));
    wait(m_store->setActiveCredentials({"http://h", "c", "p"}));
    // Removing one that is not active keeps the active one.
    wait(m_store->removeCredentials({"http://h", "a", ""}));
    QCOMPARE(get(kActive), QStringLiteral("http://h|c"));
    wait(m_store->saveCredentials({"http://h", "a", "pa"}));
    // Removing the active one makes the newest remaining one active.
    wait(m_store->removeCredentials({"http://h/", "A", ""}));
    QCOMPARE(names(wait(m_store->getSavedAccounts())), QStringLiteral("b,c"));
    QCOMPARE(get(kActive), QStringLiteral("http://h|b"));
    QCOMPARE(get("secure_username"), QStringLiteral("b"));
    wait(m_store->removeCredentials({"http://h", "b", ""}));
    wait(m_store->removeCredentials({"http://h", "c", ""}));
    QCOMPARE(get(kList), QStringLiteral("[]"));
    for (const char *key : {"secure_active_account_v1", "secure_base_url", "secure_username", "secure_password"})
        QVERIFY2(!get(QString::fromLatin1(key)).has_value(), key);
    QVERIFY(!wait(m_store->getSavedCredentials()).has_value());
}

void TestAuthLocalDataSource::activeKeyMatchingNothingGivesNewest()
{
    wait(m_store->saveCredentials({"http://h", "old", "p"}));
    wait(m_store->saveCredentials({"http://h", "newest", "p"}));
    put(kActive, "http://elsewhere|x");
    QCOMPARE(wait(m_store->getSavedCredentials())->username, QStringLiteral("newest"));
    wait(m_store->clearActiveCredentials());
    QCOMPARE(wait(m_store->getSavedCredentials())->username, QStringLiteral("newest"));
    QCOMPARE(wait(m_store->getSavedAccounts()).size(), 2);
}

void TestAuthLocalDataSource::overlappingSavesKeepEveryChange()
{
    auto a = m_store->saveCredentials({"http://h", "a", "p"});
    auto b = m_store->saveCredentials({"http://h", "b", "p"});
    auto c = m_store->removeCredentials({"http://h", "a", "p"});
    auto d = m_store->saveCredentials({"http://h", "d", "p"});
    wait(std::move(a));
    wait(std::move(b));
    wait(std::move(c));
    wait(std::move(d));
    QCOMPARE(names(wait(m_store->getSavedAccounts())), QStringLiteral("d,b"));
    QCOMPARE(get(kActive), QStringLiteral("http://h|d"));
}

QTEST_GUILESS_MAIN(TestAuthLocalDataSource)
#include "tst_auth_local_data_source.moc"
