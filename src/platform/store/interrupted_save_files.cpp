/*
 * Deletes the leftovers of unfinished saves beside a given file, listing candidates by name prefix
 * and then matching each one strictly.
 */
#include "platform/store/interrupted_save_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

int removeInterruptedSaveFiles(const QString &filePath)
{
    const QFileInfo target(filePath);
    const QDir folder = target.absoluteDir();
    if (target.fileName().isEmpty() || !folder.exists())
        return 0;
    // For "a.json" this accepts "a.json.Xy12Zq" but not "a.json.damaged-1", so files set aside on
    // purpose survive. The name is escaped because its dots would otherwise match anything.
    const QRegularExpression leftover(QLatin1Char('^') + QRegularExpression::escape(target.fileName())
                                      + QStringLiteral(R"(\.[A-Za-z0-9]{6}$)"));
    int removed = 0;
    const QStringList names = folder.entryList({target.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (leftover.match(name).hasMatch() && QFile::remove(folder.filePath(name)))
            ++removed;
    }
    return removed;
}
