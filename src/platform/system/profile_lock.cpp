#include "platform/system/profile_lock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

namespace {

// A lock that QLockFile itself would not see as stale: its contents cannot be read, or they name
// this very process (a process id reused after a restart) while this process does not hold it.
bool isAbandoned(const QLockFile &file)
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!file.getLockInfo(&pid, &host, &application))
        return true;
    return pid == QCoreApplication::applicationPid() && (host.isEmpty() || host == QSysInfo::machineHostName());
}

} // namespace

bool removeAbandonedLockFile(const QString &path)
{
    if (!QFileInfo::exists(path))
        return true;
    QLockFile probe(path);
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        // Its owner was gone (QLockFile saw it); ours is removed again at once.
        probe.unlock();
        return true;
    }
    if (probe.error() != QLockFile::LockFailedError || !isAbandoned(probe))
        return false;
    // Refused while a live owner still holds the file's native lock.
    return probe.removeStaleLockFile();
}

ProfileLock::ProfileLock(std::unique_ptr<QLockFile> file)
    : m_file(std::move(file))
{}

ProfileLock::~ProfileLock() = default;

ProfileLock::Outcome ProfileLock::tryAcquire(const QString &folder, std::unique_ptr<ProfileLock> &lock)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(lockFileName());
    auto file = std::make_unique<QLockFile>(path);
    // Held for as long as the application runs: never stale by age, only once its owner is gone.
    file->setStaleLockTime(0);
    bool locked = file->tryLock(0);
    if (!locked && file->error() == QLockFile::LockFailedError && isAbandoned(*file) && file->removeStaleLockFile())
        locked = file->tryLock(0);
    if (locked) {
        lock.reset(new ProfileLock(std::move(file)));
        return Outcome::acquired;
    }
    return file->error() == QLockFile::LockFailedError ? Outcome::heldByAnotherCopy : Outcome::unavailable;
}
