#pragma once

#include <QString>

// An atomic save (QSaveFile, QSettings) writes "<file>.XXXXXX" beside the file and renames it
// over the file when done; a process killed in between leaves that temporary file behind.
// Removes those of `filePath` (its name, a dot and six letters or digits) and answers how many
// went. Meant for the start, before anything saves `filePath` again. Any thread.
int removeInterruptedSaveFiles(const QString &filePath);
