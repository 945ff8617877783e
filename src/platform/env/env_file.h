#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

// Reads ".env" files: one KEY=VALUE per line.
//
// - Blank lines and lines starting with "#" are skipped; an optional "export " prefix is dropped.
// - The key is the trimmed text before the first "="; a line without "=" or with an empty key
//   (or a key holding white space) is skipped.
// - An unquoted value is trimmed and ends at the first "#" (the rest is a comment).
// - A value in single quotes is taken as it is; in double quotes "\n", "\r", "\t", "\"" and
//   "\\" are unescaped; "#" inside quotes is kept; text after the closing quote is ignored.
//   A value with an opening quote but no closing one is taken as written, unquoted rules.
// - A later line for the same key wins.
class EnvFile {
public:
    [[nodiscard]] static QHash<QString, QString> parse(QStringView text);

    // Reads and parses the file at `path` (resource paths ":/…" included). A missing, unreadable
    // or empty file gives no values and a debug line; it never fails.
    [[nodiscard]] static QHash<QString, QString> load(const QString &path);
};
