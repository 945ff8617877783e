/*
 * Scans UTF-8 text byte by byte to pull years, ten-point ratings and genre lists out of loosely
 * written metadata. The space and number scanners at the top serve the rating code, which tries a
 * fraction, then a percentage, then plain numbers, and takes the first result it accepts. Genre
 * text goes another way: it is split into pieces, which GenreJoiner trims and deduplicates, while
 * CategoryHints compares normalised pieces with hints added beforehand. Trimmed texts and
 * collected genre pieces are views, so the bytes behind them must outlive them.
 */
#include "data/models/movie_metadata.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace MovieMetadata {
namespace {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isWordChar(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline unsigned char byteAt(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

// Byte length of the ECMAScript white space or line terminator that starts at s[i] (0: none).
// With `trimSet`, U+0085 counts too, as it does for the system's trim.
int spaceAt(std::string_view s, size_t i, bool trimSet)
{
    if (i >= s.size())
        return 0;
    const unsigned char c = byteAt(s, i);
    if (c < 0x80)
        return (c == ' ' || (c >= 0x09 && c <= 0x0d)) ? 1 : 0;
    const size_t left = s.size() - i;
    if (c == 0xc2 && left >= 2) {
        const unsigned char d = byteAt(s, i + 1);
        return (d == 0xa0 || (trimSet && d == 0x85)) ? 2 : 0;
    }
    if (left < 3)
        return 0;
    const unsigned char d = byteAt(s, i + 1);
    const unsigned char e = byteAt(s, i + 2);
    switch (c) {
    case 0xe1: // U+1680
        return (d == 0x9a && e == 0x80) ? 3 : 0;
    case 0xe2: // U+2000..U+200A, U+2028, U+2029, U+202F, U+205F
        if (d == 0x80 && (e <= 0x8a || e == 0xa8 || e == 0xa9 || e == 0xaf) && e >= 0x80)
            return 3;
        return (d == 0x81 && e == 0x9f) ? 3 : 0;
    case 0xe3: // U+3000
        return (d == 0x80 && e == 0x80) ? 3 : 0;
    case 0xef: // U+FEFF
        return (d == 0xbb && e == 0xbf) ? 3 : 0;
    default: return 0;
    }
}

// Byte length of a trim-set space that ends right before s[end] (0: none).
int trimSpaceBefore(std::string_view s, size_t end)
{
    if (end == 0)
        return 0;
    const unsigned char last = byteAt(s, end - 1);
    if (last < 0x80)
        return spaceAt(s, end - 1, true);
    // Steps back by each possible length and asks whether a space of exactly that length starts
    // there; the size test comes first so that end - len cannot wrap below zero.
    for (int len = 2; len <= 3; ++len) {
        if (end >= size_t(len) && spaceAt(s, end - len, true) == len)
            return len;
    }
    return 0;
}

inline size_t skipEcmaSpaces(std::string_view s, size_t i)
{
    while (int n = spaceAt(s, i, false))
        i += size_t(n);
    return i;
}

// The text with "," read as ".", as the rating rule rewrites it.
inline char ratingCharAt(std::string_view s, size_t i)
{
    const char c = s[i];
    return c == ',' ? '.' : c;
}

// End of the number (\d+(?:\.\d+)?) that starts at a digit s[i].
size_t numberEnd(std::string_view s, size_t i)
{
    while (i < s.size() && isDigit(s[i]))
        ++i;
    // The mark joins the number only when a digit follows it: "7,5" ends after the 5, while "7."
    // ends after the 7 and leaves the mark behind.
    if (i + 1 < s.size() && ratingCharAt(s, i) == '.' && isDigit(s[i + 1])) {
        i += 2;
        while (i < s.size() && isDigit(s[i]))
            ++i;
    }
    return i;
}

double numberValue(std::string_view s, size_t begin, size_t end)
{
    std::string buf(s.substr(begin, end - begin));
    for (char &c : buf) {
        if (c == ',')
            c = '.';
    }
    double value = 0;
    const auto result = std::from_chars(buf.data(), buf.data() + buf.size(), value);
    // A number too large for a double becomes infinity, which scale() refuses as not finite.
    if (result.ec == std::errc::result_out_of_range)
        return HUGE_VAL;
    return value;
}

// Starts of the digit runs, where each leftmost match of the number patterns can begin: a
// start inside a run ends where the run's own start ends, so it can never match first.
template <typename F>
void forEachRunStart(std::string_view s, F &&f)
{
    for (size_t i = 0; i < s.size(); ++i) {
        if (isDigit(s[i]) && (i == 0 || !isDigit(s[i - 1]))) {
            // The callback returns true to stop at its match and false to try the next run. Digits
            // after a decimal mark form a run too, so "1.2.5/10" can still match from the 2.
            if (f(i))
                return;
        }
    }
}

// Guesses the scale from the size: up to 5 counts as five-point and is doubled, up to 10 stays,
// and up to 100 is divided by 10 only under the percent rule. So 4 gives 8, 7 stays 7, and 75
// gives 7.5 or none; zero, negative and non-finite values give none.
std::optional<double> scale(double x, bool percentRule)
{
    if (!std::isfinite(x) || x <= 0)
        return std::nullopt;
    if (x <= 5)
        return 2 * x;
    if (x <= 10)
        return x;
    if (percentRule && x <= 100)
        return x / 10;
    return std::nullopt;
}

bool containsIgnoringCase(std::string_view text, std::string_view word)
{
    if (word.size() > text.size())
        return false;
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        if (equalsIgnoringCase(text.substr(i, word.size()), word))
            return true;
    }
    return false;
}

inline bool isDroppedGenrePiece(std::string_view piece)
{
    return piece.empty() || equalsIgnoringCase(piece, "unknown") || equalsIgnoringCase(piece, "null");
}

// Decodes one UTF-8 sequence (simdjson hands out valid UTF-8); returns its length.
int decodeUtf8(std::string_view s, size_t i, char32_t &cp)
{
    const unsigned char c = byteAt(s, i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    int len = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
    if (i + size_t(len) > s.size())
        len = int(s.size() - i);
    cp = len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
    for (int k = 1; k < len; ++k)
        cp = (cp << 6) | (byteAt(s, i + k) & 0x3f);
    return len;
}

} // namespace

// The result may point into `storage`, so the caller must keep that string alive and unchanged
// while it uses the view.
std::string_view textOf(const JsonValue *value, std::string &storage)
{
    if (!value)
        return {};
    std::string_view text;
    if (value->is_string()) {
        text = value->get_string().value_unsafe();
    } else {
        storage = jsonTextForm(*value).toStdString();
        text = storage;
    }
    return text == "null" ? std::string_view() : text;
}

std::string_view trimmed(std::string_view utf8)
{
    size_t begin = 0;
    while (int n = spaceAt(utf8, begin, true))
        begin += size_t(n);
    size_t end = utf8.size();
    while (end > begin) {
        const int n = trimSpaceBefore(utf8, end);
        if (n == 0)
            break;
        end -= size_t(n);
    }
    return utf8.substr(begin, end - begin);
}

bool equalsIgnoringCase(std::string_view text, std::string_view word)
{
    if (text.size() != word.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

bool isUsableCategoryName(std::string_view name)
{
    if (name.empty() || equalsIgnoringCase(name, "null") || equalsIgnoringCase(name, "unknown")
        || equalsIgnoringCase(name, "n/a"))
        return false;
    for (char c : name) {
        if (!isDigit(c))
            return true;
    }
    return false;
}

void YearSet::collect(std::string_view s, int maxYear)
{
    if (s.size() < 4)
        return;
    for (size_t i = 0; i + 4 <= s.size(); ++i) {
        const char a = s[i];
        if (a != '1' && a != '2')
            continue;
        // Together with the test after the fourth digit this makes the year a whole word: "(1999)"
        // counts, "x1999" and "19995" do not.
        if (i > 0 && isWordChar(s[i - 1]))
            continue;
        const char b = s[i + 1];
        const char c = s[i + 2];
        const char d = s[i + 3];
        const bool shape = (a == '1' && b == '9' && isDigit(c) && isDigit(d))
                           || (a == '2' && b == '0' && c >= '0' && c <= '3' && isDigit(d));
        if (!shape || (i + 4 < s.size() && isWordChar(s[i + 4])))
            continue;
        const int year = (a - '0') * 1000 + (b - '0') * 100 + (c - '0') * 10 + (d - '0');
        // The shape test limits the year to 1900..2039, so the index stays within the 140 bits;
        // 1999 sets bit 99.
        if (year <= maxYear)
            m_years.set(size_t(year - 1900));
        i += 3;
    }
}

QString YearSet::joined() const
{
    // At most 140 years of 4 digits and " / ": written into one buffer, converted once.
    char buf[140 * 7];
    size_t n = 0;
    // Runs from the highest bit down to give the newest year first. Even a full set fits the
    // buffer: 140 * 4 digits and 139 * 3 separator bytes make 977 of 980.
    for (int i = int(m_years.size()) - 1; i >= 0; --i) {
        if (!m_years.test(size_t(i)))
            continue;
        if (n > 0) {
            std::memcpy(buf + n, " / ", 3);
            n += 3;
        }
        const int year = 1900 + i;
        buf[n++] = char('0' + year / 1000);
        buf[n++] = char('0' + year / 100 % 10);
        buf[n++] = char('0' + year / 10 % 10);
        buf[n++] = char('0' + year % 10);
    }
    return QString::fromLatin1(buf, qsizetype(n));
}

std::optional<double> tenPointFromNumber(double value) { return scale(value, false); }

std::optional<double> tenPointFromText(std::string_view raw)
{
    const std::string_view s = trimmed(raw);
    if (s.empty())
        return std::nullopt;

    // Fraction: only the first match counts.
    std::optional<double> fraction;
    bool fractionMatched = false;
    forEachRunStart(s, [&](size_t p) {
        const size_t end1 = numberEnd(s, p);
        size_t j = skipEcmaSpaces(s, end1);
        if (j >= s.size() || s[j] != '/')
            return false;
        j = skipEcmaSpaces(s, j + 1);
        if (j >= s.size() || !isDigit(s[j]))
            return false;
        const size_t end2 = numberEnd(s, j);
        fractionMatched = true;
        const double first = numberValue(s, p, end1);
        const double second = numberValue(s, j, end2);
        // A divisor of zero or above 100 leaves the fraction unset, yet the scan still ends here:
        // "7/0" goes on to the later rules and gives 7 as a plain number.
        if (second > 0 && second <= 100)
            fraction = first / second * 10;
        return true;
    });
    if (fractionMatched && fraction)
        return fraction;

    std::optional<double> percentage;
    forEachRunStart(s, [&](size_t p) {
        const size_t end = numberEnd(s, p);
        const size_t j = skipEcmaSpaces(s, end);
        if (j >= s.size() || s[j] != '%')
            return false;
        const double number = numberValue(s, p, end);
        // Only the first percentage is tested. In "150% 80%" it is out of range, so the number
        // loop below takes over, refuses 150 and turns 80 into 8.
        if (number > 0 && number <= 100)
            percentage = number / 10;
        return true;
    });
    if (percentage)
        return percentage;

    const bool percentText = s.find('%') != std::string_view::npos || containsIgnoringCase(s, "percent");
    // Resumes behind each refused number instead of at the next digit run: in "12.5" the 12.5 is
    // refused, and the 5 must not be read as a rating of its own. A refused year is passed over in
    // the same way, so "2024 7.5" gives 7.5.
    for (size_t i = 0; i < s.size();) {
        if (!isDigit(s[i])) {
            ++i;
            continue;
        }
        const size_t end = numberEnd(s, i);
        if (auto scaled = scale(numberValue(s, i, end), percentText))
            return scaled;
        i = end;
    }
    return std::nullopt;
}

QString formatTenPoint(double value)
{
    // Tests for a whole number after rounding: 7.25 becomes 73 tenths and prints "7.3", while 6.04
    // becomes 60 tenths and prints "6".
    const double tenths = std::round(value * 10);
    if (std::fmod(tenths, 10) != 0)
        return QString::number(tenths / 10, 'f', 1);
    return QString::number(tenths / 10, 'f', 0);
}

std::string normalisedPiece(std::string_view raw)
{
    const std::string_view s = trimmed(raw);
    std::string out;
    out.reserve(s.size());
    // A dropped character only marks a gap; the blank is written when the next kept character
    // arrives, and only after earlier output. That gives single blanks and none at either end:
    // "Sci-Fi!" becomes "sci fi".
    bool gap = false;
    auto keep = [&](const char *bytes, size_t n) {
        if (gap && !out.empty())
            out.push_back(' ');
        gap = false;
        out.append(bytes, n);
    };
    for (size_t i = 0; i < s.size();) {
        const char c = s[i];
        if ((c >= 'a' && c <= 'z') || isDigit(c)) {
            keep(&s[i], 1);
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z') {
            const char lower = char(c - 'A' + 'a');
            keep(&lower, 1);
            ++i;
            continue;
        }
        char32_t cp = 0;
        const int len = decodeUtf8(s, i, cp);
        if (cp >= 0x600 && cp <= 0x6ff) {
            keep(&s[i], size_t(len));
        } else if (cp == 0x212a) { // KELVIN SIGN lower-cases to "k"
            keep("k", 1);
        } else if (cp == 0x130) { // LATIN CAPITAL I WITH DOT lower-cases to "i" + U+0307
            keep("i", 1);
            gap = true;
        } else {
            gap = true;
        }
        i += size_t(len);
    }
    return out;
}

void CategoryHints::add(std::string_view utf8)
{
    forEachPiece(utf8, [this](std::string_view piece) {
        std::string normalised = normalisedPiece(piece);
        if (!normalised.empty() && !contains(normalised))
            m_hints.push_back(std::move(normalised));
    });
}

bool CategoryHints::contains(const std::string &piece) const
{
    for (const std::string &hint : m_hints) {
        if (hint == piece)
            return true;
    }
    return false;
}

bool CategoryHints::looksLikeCategory(std::string_view genre) const
{
    if (m_hints.empty())
        return false;
    // The whole genre is tried before its pieces, because a category name may hold the words
    // without a separator: the hint "action adventure" matches "Action & Adventure" as a whole,
    // though neither piece matches alone.
    const std::string whole = normalisedPiece(genre);
    if (!whole.empty() && contains(whole))
        return true;
    // `any` guards against a genre with nothing to compare, such as "--", which would otherwise
    // pass with `all` still true.
    bool any = false;
    bool all = true;
    forEachPiece(genre, [&](std::string_view piece) {
        const std::string normalised = normalisedPiece(piece);
        if (normalised.empty())
            return;
        any = true;
        if (!contains(normalised))
            all = false;
    });
    return any && all;
}

void GenreJoiner::add(std::string_view utf8)
{
    forEachPiece(utf8, [this](std::string_view piece) {
        piece = trimmed(piece);
        if (isDroppedGenrePiece(piece))
            return;
        // The comparison is by exact bytes: "Action/ Drama,Action" gives "Action, Drama", but
        // "drama" beside "Drama" is kept too.
        for (std::string_view kept : m_pieces) {
            if (kept == piece)
                return;
        }
        m_pieces.push_back(piece);
    });
}

void GenreJoiner::addOwned(std::string text)
{
    // The text is stored first and the pieces are cut from the stored string, since they are
    // views. A std::list does not move its elements when it grows, so views into earlier texts
    // stay valid; a vector could relocate them, and the bytes of short strings with them.
    m_owned.push_back(std::move(text));
    add(m_owned.back());
}

std::string GenreJoiner::resultUtf8() const
{
    std::string out;
    for (std::string_view piece : m_pieces) {
        if (!out.empty())
            out += ", ";
        out += piece;
    }
    return out;
}

QString GenreJoiner::result() const
{
    if (m_pieces.size() == 1)
        return QString::fromUtf8(m_pieces.front().data(), qsizetype(m_pieces.front().size()));
    const std::string joined = resultUtf8();
    return QString::fromUtf8(joined.data(), qsizetype(joined.size()));
}

} // namespace MovieMetadata
