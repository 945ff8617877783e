#include "platform/store/encrypted_file_secure_storage.h"
#include "platform/store/secure_key_backend.h"
#include "platform/system/profile_lock.h"

#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

constexpr int kKeysPerCopy = 15;
constexpr int kHeldExitCode = 3;

std::shared_ptr<EncryptedFileSecureStorage> openStore(const QString &folder)
{
    return std::make_shared<EncryptedFileSecureStorage>(
        folder, nullptr,
        std::make_shared<FileSecureKeyBackend>(QDir(folder).filePath(EncryptedFileSecureStorage::keyFileName())));
}

QString keyOf(const QString &copy, int index) { return copy + QStringLiteral("-key-") + QString::number(index); }
QString valueOf(const QString &copy, int index) { return copy + QStringLiteral("-value-") + QString::number(index); }

// One copy of the application, as its entry point starts: the profile lock first, then the
// stores. "write": writes its keys and ends; "hold": keeps the lock until it is killed.
int runCopy(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString name = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    std::unique_ptr<ProfileLock> lock;
    switch (ProfileLock::tryAcquire(folder, lock)) {
    case ProfileLock::Outcome::acquired: break;
    case ProfileLock::Outcome::heldByAnotherCopy:
        std::printf("%s\n", qPrintable(ProfileLock::alreadyRunningMessage()));
        return kHeldExitCode;
    case ProfileLock::Outcome::unavailable: return 4;
    }
    if (mode == QLatin1String("--hold")) {
        std::printf("locked\n");
        std::fflush(stdout);
        return QCoreApplication::exec();
    }
    const auto store = openStore(folder);
    for (int i = 0; i < kKeysPerCopy; ++i)
        QCoro::waitFor(store->write(keyOf(name, i), valueOf(name, i)));
    return 0;
}

} // namespace

class TestProfileLock : public QObject {
    Q_OBJECT

private slots:
    // Two copies started at once on one profile: one runs, the other says the application is
    // already running and quits; whatever ran keeps every key it wrote, readable with the one key.
    void twoCopiesStartedAtOnceLoseNothing()
    {
        for (int round = 0; round < 8; ++round) {
            TestSupport::TempFolder profile;
            const QStringList names{QStringLiteral("first"), QStringLiteral("second")};
            std::vector<std::unique_ptr<QProcess>> copies;
            for (const QString &name : names) {
                auto process = std::make_unique<QProcess>();
                process->start(QCoreApplication::applicationFilePath(),
                               {QStringLiteral("--write"), profile.path(), name});
                copies.push_back(std::move(process));
            }
            for (const auto &process : copies)
                QVERIFY(process->waitForFinished(120000));
            int ran = 0;
            const auto store = openStore(profile.path());
            for (std::size_t c = 0; c < copies.size(); ++c) {
                QProcess &process = *copies[c];
                QCOMPARE(process.exitStatus(), QProcess::NormalExit);
                const QByteArray output = process.readAllStandardOutput();
                if (process.exitCode() == kHeldExitCode) {
                    QCOMPARE(output.trimmed(), ProfileLock::alreadyRunningMessage().toUtf8());
                    QVERIFY(!QCoro::waitFor(store->read(keyOf(names[int(c)], 0))).has_value());
                    continue;
                }
                QCOMPARE(process.exitCode(), 0);
                ++ran;
                for (int i = 0; i < kKeysPerCopy; ++i)
                    QCOMPARE(QCoro::waitFor(store->read(keyOf(names[int(c)], i))).value_or(QString()),
                             valueOf(names[int(c)], i));
            }
            QVERIFY(ran >= 1);
            for (const QString &file : profile.fileNames())
                QVERIFY2(!file.contains(QLatin1String(".damaged")), qPrintable(file));
        }
    }

    // A running copy holds the profile however long it runs; once it is killed the next start
    // takes the lock at once.
    void aKilledCopyLeavesTheProfileFree()
    {
        TestSupport::TempFolder profile;
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), profile.path()});
        QVERIFY(holder.waitForReadyRead(120000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

        std::unique_ptr<ProfileLock> lock;
        QCOMPARE(ProfileLock::tryAcquire(profile.path(), lock), ProfileLock::Outcome::heldByAnotherCopy);
        QVERIFY(!lock);

        holder.kill();
        QVERIFY(holder.waitForFinished(120000));
        QVERIFY(QFile::exists(QDir(profile.path()).filePath(ProfileLock::lockFileName())));
        QCOMPARE(ProfileLock::tryAcquire(profile.path(), lock), ProfileLock::Outcome::acquired);
        QVERIFY(lock);
        // Held by this process now: another attempt is refused, and freed with the object.
        std::unique_ptr<ProfileLock> second;
        QCOMPARE(ProfileLock::tryAcquire(profile.path(), second), ProfileLock::Outcome::heldByAnotherCopy);
        lock.reset();
        QCOMPARE(ProfileLock::tryAcquire(profile.path(), second), ProfileLock::Outcome::acquired);
    }

    // A lock file left half-made by a copy killed while making it does not keep the profile.
    void anUnreadableLockFileIsTakenOver()
    {
        TestSupport::TempFolder profile;
        QFile file(QDir(profile.path()).filePath(ProfileLock::lockFileName()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        std::unique_ptr<ProfileLock> lock;
        QCOMPARE(ProfileLock::tryAcquire(profile.path(), lock), ProfileLock::Outcome::acquired);
    }
};

int main(int argc, char **argv)
{
    if (argc >= 3 && (qstrcmp(argv[1], "--write") == 0 || qstrcmp(argv[1], "--hold") == 0))
        return runCopy(argc, argv);
    QCoreApplication app(argc, argv);
    TestProfileLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_profile_lock.moc"
