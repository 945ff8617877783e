#pragma once

#include <QString>

#include <memory>

class QLockFile;

// An exclusive lock on the profile folder (where the stores live), held for the whole run, so
// two copies of the application never write one profile at once. A lock left behind by a
// process that was killed is taken over at once; a lock held by a running copy never goes stale.
class ProfileLock {
public:
    enum class Outcome {
        acquired,
        heldByAnotherCopy, // another running process holds it
        unavailable,       // the lock file cannot be made (folder missing rights, ...)
    };

    ~ProfileLock();
    ProfileLock(const ProfileLock &) = delete;
    ProfileLock &operator=(const ProfileLock &) = delete;

    // Tries once, without waiting. `lock` is set only when acquired.
    [[nodiscard]] static Outcome tryAcquire(const QString &folder, std::unique_ptr<ProfileLock> &lock);

    [[nodiscard]] static QString lockFileName() { return QStringLiteral("orvane.lock"); }
    // Said by a second copy before it quits.
    [[nodiscard]] static QString alreadyRunningMessage() { return QStringLiteral("Orvane is already running."); }

private:
    explicit ProfileLock(std::unique_ptr<QLockFile> file);
    std::unique_ptr<QLockFile> m_file;
};

// Removes the lock file at `path` when no running process holds it any more although the lock
// file cannot tell (unreadable contents from an owner killed while writing it, or an owner whose
// process id is now this process's). Returns true when the file is gone afterwards.
bool removeAbandonedLockFile(const QString &path);
