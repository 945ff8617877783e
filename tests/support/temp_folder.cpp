/*
 * Ties a scratch directory's life to an object through QTemporaryDir and resolves the relative
 * names it is given against that directory.
 */
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TestSupport {

TempFolder::TempFolder()
    : m_dir(QDir::tempPath() + QStringLiteral("/orvane-test-XXXXXX"))
{}

bool TempFolder::isValid() const { return m_dir.isValid(); }

QString TempFolder::path() const { return m_dir.path(); }

QString TempFolder::filePath(const QString &relative) const { return m_dir.filePath(relative); }

bool TempFolder::exists(const QString &relative) const { return QFileInfo::exists(filePath(relative)); }

bool TempFolder::writeFile(const QString &relative, const QByteArray &bytes) const
{
    const QString target = filePath(relative);
    // mkpath() also succeeds when the folder already exists, so several files can go into one
    // parent.
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

QByteArray TempFolder::readFile(const QString &relative) const
{
    QFile file(filePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList TempFolder::fileNames(const QString &relative) const
{
    // Subfolders are left out, and a folder that does not exist gives an empty list, just like an
    // empty one.
    return QDir(relative.isEmpty() ? path() : filePath(relative)).entryList(QDir::Files, QDir::Name);
}

} // namespace TestSupport
