#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>

// Filter values taken from the free-text metadata of catalogue titles. Pure functions; the
// results are insertion-ordered sets (first occurrence keeps its place).

// Whole four-digit years from 1900 to 2039, in order of appearance.
[[nodiscard]] QStringList extractYearTokens(const std::optional<QString> &text);
// Genre names from JSON-like "name" pairs and from the pieces between separators.
[[nodiscard]] QStringList extractGenreTokens(const std::optional<QString> &text);
// Upper-case two-letter language codes of the words that are known language aliases.
[[nodiscard]] QStringList extractLanguageCodesFromValues(const QList<std::optional<QString>> &values);
// The same for one text, each code not yet in `codes` appended to it.
void appendLanguageCodes(QStringView text, QStringList &codes);
// The same for stored UTF-8, without making a text of it.
void appendUtf8LanguageCodes(std::string_view bytes, QStringList &codes);
// Sort order of language codes: AR, FR, EN first, then the rest by UTF-16 code units.
[[nodiscard]] int compareLanguageCodes(const QString &a, const QString &b);
