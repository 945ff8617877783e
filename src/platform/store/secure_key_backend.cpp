/*
 * Keeps one key either as base64 text in a file or as binary data in the system keychain. File
 * access runs synchronously inside the coroutine, while keychain access starts a job and suspends
 * until it finishes or the time limit passes. In both, a missing key is a normal result and the
 * failures detected are thrown as SecureStorageException.
 */
#include "platform/store/secure_key_backend.h"

#include "platform/async/with_timeout.h"
#include "platform/store/secure_storage.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

constexpr QFileDevice::Permissions kUserOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A keychain service that never answers must not hold the store forever.
constexpr std::chrono::seconds kKeychainTimeout{10};

// Starts the job and waits for it to finish; false when it did not answer in time. A job that
// timed out is left to delete itself whenever it finishes, so a late answer touches nothing of ours.
QCoro::Task<bool> runJob(QKeychain::Job *job)
{
    auto finished = qCoro(job, &QKeychain::Job::finished); // connects before start()
    job->start();
    try {
        auto waiting = withTimeout(std::move(finished), kKeychainTimeout);
        co_await std::move(waiting);
    } catch (const OperationTimeoutError &) {
        // The caller's pointer still owns the job at this point, so a caller that gets false must
        // release() it; otherwise the job would be destroyed while it is still running.
        job->setAutoDelete(true);
        co_return false;
    }
    // True says only that the job finished; whether it succeeded is for the caller to read from
    // error().
    co_return true;
}

} // namespace

FileSecureKeyBackend::FileSecureKeyBackend(QString filePath)
    : m_filePath(std::move(filePath))
{}

QCoro::Task<std::optional<QByteArray>> FileSecureKeyBackend::readKey()
{
    QFile file(m_filePath);
    if (!file.exists()) {
        co_return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw SecureStorageException(QStringLiteral("Cannot read the key file: %1").arg(file.errorString()));
    }
    QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
    // An existing file that decodes to no bytes, such as an empty one, must throw: returning none
    // would tell the caller that no key was ever stored.
    if (key.isEmpty()) {
        throw SecureStorageException(QStringLiteral("The key file is damaged"));
    }
    co_return key;
}

QCoro::Task<> FileSecureKeyBackend::writeKey(QByteArray key)
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        throw SecureStorageException(QStringLiteral("Cannot write the key file: %1").arg(file.errorString()));
    }
    // Restrict before any key byte is written; the rename keeps the temporary file's mode.
    if (!file.setPermissions(kUserOnly)) {
        file.cancelWriting();
        throw SecureStorageException(QStringLiteral("Cannot restrict the key file's permissions"));
    }
    file.write(key.toBase64());
    // commit() also fails after an unsuccessful write(), so this check covers both, and an
    // existing key file stays as it was until the commit succeeds.
    if (!file.commit()) {
        throw SecureStorageException(QStringLiteral("Cannot write the key file: %1").arg(file.errorString()));
    }
    co_return;
}

KeychainSecureKeyBackend::KeychainSecureKeyBackend(QString service, QString entry)
    : m_service(std::move(service))
    , m_entry(std::move(entry))
{}

QCoro::Task<std::optional<QByteArray>> KeychainSecureKeyBackend::readKey()
{
    auto *read = new QKeychain::ReadPasswordJob(m_service);
    std::unique_ptr<QKeychain::Job> job(read);
    // Jobs delete themselves after finishing by default. With that off, the unique_ptr owns the
    // job, and its error and data stay readable after the wait.
    job->setAutoDelete(false);
    job->setKey(m_entry);
    auto running = runJob(job.get());
    if (!co_await std::move(running)) {
        job.release();
        throw SecureStorageException(QStringLiteral("The keychain did not answer"));
    }
    // Tested before the general error check, which would otherwise turn a missing entry into an
    // exception.
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        throw SecureStorageException(QStringLiteral("Keychain unavailable: %1").arg(job->errorString()));
    }
    co_return read->binaryData();
}

QCoro::Task<> KeychainSecureKeyBackend::writeKey(QByteArray key)
{
    auto *write = new QKeychain::WritePasswordJob(m_service);
    write->setBinaryData(key);
    std::unique_ptr<QKeychain::Job> job(write);
    job->setAutoDelete(false);
    job->setKey(m_entry);
    auto running = runJob(job.get());
    if (!co_await std::move(running)) {
        // The job goes on running, so the key may still reach the keychain after this throws.
        job.release();
        throw SecureStorageException(QStringLiteral("The keychain did not answer"));
    }
    if (job->error() != QKeychain::NoError) {
        throw SecureStorageException(QStringLiteral("Keychain unavailable: %1").arg(job->errorString()));
    }
}
