#pragma once

#include "core/utils/parsing_utils.h"

#include <QString>

#include <bitset>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text rules of the reply models, written as scanners over the UTF-8 bytes that simdjson hands
// out: they run once per title over lists of 100,000 titles, so no regex engine and no UTF-16
// copy is made on the common paths. Their results match the ECMAScript patterns they stand for:
//   year         \b(19\d{2}|20[0-3]\d)\b
//   fraction     (\d+(?:\.\d+)?)\s*/\s*(\d+(?:\.\d+)?)
//   percentage   (\d+(?:\.\d+)?)\s*%
//   number       (\d+(?:\.\d+)?)
//   separators   \s*(?:,|/|\||;|&|\+)\s*
namespace MovieMetadata {

// The text of a JSON value: its text form, with none (nullptr) and the exact text "null" read
// as "". Strings are viewed in place; other kinds are written into `storage`.
[[nodiscard]] std::string_view textOf(const JsonValue *value, std::string &storage);

[[nodiscard]] inline QString toQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Trim as the rest of the system trims: Unicode white space and U+FEFF at both ends.
[[nodiscard]] std::string_view trimmed(std::string_view utf8);

// Equal to `word` ignoring ASCII letter case (`word` in lower case).
[[nodiscard]] bool equalsIgnoringCase(std::string_view text, std::string_view word);

// Non-empty, not "null", "unknown" or "n/a" in any letter case, and not made of ASCII digits
// only. Expects a trimmed text.
[[nodiscard]] bool isUsableCategoryName(std::string_view trimmedUtf8);

// The years from 1900 to 2039 that stand as whole words in texts, kept when at most a limit.
class YearSet {
public:
    void collect(std::string_view utf8, int maxYear);
    [[nodiscard]] bool isEmpty() const { return m_years.none(); }
    // Newest first, joined by " / "; "" when empty.
    [[nodiscard]] QString joined() const;
    [[nodiscard]] std::string joinedUtf8() const;
    // Equal sets give equal texts: a key for sharing them.
    [[nodiscard]] const std::bitset<140> &bits() const { return m_years; }

private:
    std::bitset<140> m_years;
};

// The ten-point scale. A number is scaled without the percent rule.
[[nodiscard]] std::optional<double> tenPointFromNumber(double value);
// A text: fraction, then percentage, then the first number that scales. The text may hold
// "," as the decimal mark.
[[nodiscard]] std::optional<double> tenPointFromText(std::string_view utf8);
// Rounded half away from zero to one decimal; "7.3", "10", "6".
[[nodiscard]] QString formatTenPoint(double value);

// Lower case, every run of characters outside a-z, 0-9 and U+0600..U+06FF as one blank,
// trimmed. Only for comparing genres with category names.
[[nodiscard]] std::string normalisedPiece(std::string_view utf8);

// Calls `onPiece` for every piece between separators (pieces untrimmed, possibly empty).
template <typename F>
void forEachPiece(std::string_view utf8, F &&onPiece)
{
    size_t start = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (c == ',' || c == '/' || c == '|' || c == ';' || c == '&' || c == '+') {
            onPiece(utf8.substr(start, i - start));
            start = i + 1;
        }
    }
    onPiece(utf8.substr(start));
}

// Normalised category pieces; a genre that only repeats them "looks like the category".
class CategoryHints {
public:
    // A candidate's text: split at the separators, every non-empty normalised piece a hint.
    void add(std::string_view utf8);
    [[nodiscard]] bool isEmpty() const { return m_hints.empty(); }
    [[nodiscard]] bool looksLikeCategory(std::string_view genreUtf8) const;

private:
    [[nodiscard]] bool contains(const std::string &piece) const;
    std::vector<std::string> m_hints;
};

// Collects genre texts and joins their pieces: split at the separators, trimmed, empty pieces
// and "unknown"/"null" dropped, the first of equal pieces kept, joined by ", ".
class GenreJoiner {
public:
    // `utf8` must stay alive until result(); use addOwned for a temporary text.
    void add(std::string_view utf8);
    void addOwned(std::string text);
    [[nodiscard]] bool isEmpty() const { return m_pieces.empty(); }
    [[nodiscard]] QString result() const;
    // The joined text as UTF-8, for the category test.
    [[nodiscard]] std::string resultUtf8() const;

private:
    std::vector<std::string_view> m_pieces;
    std::list<std::string> m_owned; // allocates nothing until used
};

} // namespace MovieMetadata
