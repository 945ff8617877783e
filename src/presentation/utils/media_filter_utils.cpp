/*
 * Pulls filter values out of free-form media text: years, genre names and language codes, and
 * gives the codes a sort order. Years and genres are found by hand-written scans that work like
 * regular expressions. Language text, as UTF-16 or UTF-8, goes through one word scanner that packs
 * letters into a number, tests it against a bit filter and then looks it up in a hash table. Those
 * tables are built on first use, each from the one before it. Results keep the order in which they
 * were first seen, without duplicates.
 */
#include "presentation/utils/media_filter_utils.h"

#include "core/utils/text_utils.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace {

// White space as a JavaScript regular expression's \s sees it.
bool isEcmaSpace(char16_t c)
{
    if (c == u' ' || (c >= u'\t' && c <= u'\r'))
        return true;
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
           || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// A word character of \b outside Unicode mode.
bool isAsciiWordChar(char16_t c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == u'_'; }

// Characters a filter token keeps at its ends: ASCII letters and digits and the Arabic block.
bool isTokenEdgeChar(char16_t c) { return isAsciiLetter(c) || isAsciiDigit(c) || (c >= 0x0600 && c <= 0x06FF); }

bool isBlank(const std::optional<QString> &text) { return !text || trimText(*text).isEmpty(); }

// The comparison is case-sensitive, so "Drama" and "drama" both stay, and the first-seen order is
// kept. The search is linear, which suits the short lists built here.
void addUnique(QStringList &set, const QString &value)
{
    if (!set.contains(value))
        set.append(value);
}

// Trims, drops leading and trailing runs of characters that are not letters or digits, and
// folds inner white space to single blanks.
QString cleanFilterToken(const QString &raw)
{
    const QString text = trimText(raw);
    // For "(Sci   Fi)" start moves past the opening bracket and end before the closing one, and
    // the loop below then gives "Sci Fi". Text with no edge character at all leaves start equal to
    // end and returns empty.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && !isTokenEdgeChar(text.at(start).unicode()))
        ++start;
    while (end > start && !isTokenEdgeChar(text.at(end - 1).unicode()))
        --end;
    QString out;
    out.reserve(end - start);
    bool inSpace = false;
    for (qsizetype i = start; i < end; ++i) {
        const QChar c = text.at(i);
        if (isEcmaSpace(c.unicode())) {
            inSpace = true;
            continue;
        }
        // The blank is written only once a further character follows, so a run of white space of
        // any length or kind becomes one blank.
        if (inSpace && !out.isEmpty())
            out.append(u' ');
        inSpace = false;
        out.append(c);
    }
    return trimText(out);
}

bool isMeaningfulFilterToken(const QString &token)
{
    if (token.isEmpty())
        return false;
    const QString lower = lowerText(token);
    if (lower == u"unknown" || lower == u"n/a" || lower == u"null")
        return false;
    // One character that is not a digit is enough: "4K" passes, while "2020" falls through to
    // false.
    for (const QChar c : token) {
        if (!isAsciiDigit(c.unicode()))
            return true;
    }
    return false;
}

void addIfMeaningful(QStringList &set, const QString &raw)
{
    const QString token = cleanFilterToken(raw);
    if (isMeaningfulFilterToken(token))
        addUnique(set, token);
}

// Values of every "name": "..." pair, in order.
void addNamePairValues(const QString &text, QStringList &out)
{
    static const QString key = QStringLiteral("\"name\"");
    const qsizetype n = text.size();
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(key, from);
        if (at < 0)
            return;
        qsizetype i = at + key.size();
        while (i < n && isEcmaSpace(text.at(i).unicode()))
            ++i;
        bool matched = false;
        if (i < n && text.at(i) == u':') {
            ++i;
            while (i < n && isEcmaSpace(text.at(i).unicode()))
                ++i;
            if (i < n && text.at(i) == u'"') {
                const qsizetype valueStart = i + 1;
                const qsizetype close = text.indexOf(u'"', valueStart);
                // Rejects an empty value and, as indexOf then gives -1, a missing closing quote.
                if (close > valueStart) {
                    addIfMeaningful(out, text.mid(valueStart, close - valueStart));
                    from = close + 1;
                    matched = true;
                }
            }
        }
        // The key was not followed by a usable value: the search resumes one character on, so a
        // later pair is still found. After a match it resumes behind the closing quote instead, so
        // the value's own text is not searched.
        if (!matched)
            from = at + 1;
    }
}

// Length of the separator alternative that starts exactly at p, or 0.
qsizetype separatorAlternativeAt(const QString &s, qsizetype p)
{
    const qsizetype n = s.size();
    if (p >= n)
        return 0;
    const char16_t c = s.at(p).unicode();
    switch (c) {
    case u',':
    case u'/':
    case u'|':
    case u';':
    case u'&':
    case u'+':
    case 0x060C: return 1;
    default: break;
    }
    // Does no bounds check itself; the length test at the start of the condition below must come
    // first.
    const auto lowerAscii = [&](qsizetype i) {
        const char16_t ch = s.at(i).unicode();
        return (ch >= u'A' && ch <= u'Z') ? char16_t(ch + 32) : ch;
    };
    // The word "and" separates only with a plain blank on both sides and in any letter case, so
    // "Brand" stays whole.
    if (p + 5 <= n && c == u' ' && lowerAscii(p + 1) == u'a' && lowerAscii(p + 2) == u'n' && lowerAscii(p + 3) == u'd'
        && s.at(p + 4) == u' ')
        return 5;
    // A hyphen needs white space on both sides: "Drama - Crime" is split, "Sci-Fi" is not.
    if (p + 3 <= n && isEcmaSpace(c) && s.at(p + 1) == u'-' && isEcmaSpace(s.at(p + 2).unicode()))
        return 3;
    return 0;
}

// Length of a separator match (with the white space around it) starting at i, or 0. The
// leading white space gives characters back one by one, as a backtracking matcher would.
qsizetype separatorMatchAt(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    qsizetype k = i;
    while (k < n && isEcmaSpace(s.at(k).unicode()))
        ++k;
    // Goes back because some separators begin with white space themselves. In "Action and Drama"
    // at i = 6 the white space ends at k = 7, where "a" starts no separator; p = 6 then matches "
    // and " and the result is 5. Without the way back this separator would be missed.
    for (qsizetype p = k; p >= i; --p) {
        const qsizetype length = separatorAlternativeAt(s, p);
        if (length == 0)
            continue;
        qsizetype end = p + length;
        while (end < n && isEcmaSpace(s.at(end).unicode()))
            ++end;
        return end - i;
    }
    return 0;
}

QStringList splitGenreText(const QString &s)
{
    QStringList pieces;
    qsizetype last = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype length = separatorMatchAt(s, i);
        if (length == 0) {
            ++i;
            continue;
        }
        // Leading, trailing or doubled separators give empty pieces; addIfMeaningful drops them
        // later.
        pieces.append(s.mid(last, i - last));
        i += length;
        last = i;
    }
    pieces.append(s.mid(last));
    return pieces;
}

// Aliases must be spelled in lower-case ASCII letters and stay within kLongestAlias, because the
// scanner builds keys from nothing else. An alias listed under two codes would end up with the
// later row's code, since insert replaces the value.
const QHash<QString, QString> &languageAliases()
{
    static const QHash<QString, QString> table = [] {
        struct Row {
            const char *code;
            std::initializer_list<const char *> aliases;
        };
        // The spelling "franais" is deliberate: the scanner skips "ç" without ending the word, so
        // "français" arrives as these seven letters.
        const std::array rows{
            Row{"AR", {"ar", "ara", "arabic", "arab"}},
            Row{"EN", {"en", "eng", "english"}},
            Row{"FR", {"fr", "fra", "fre", "french", "franais", "vf", "vostfr"}},
            Row{"ES", {"es", "spa", "spanish"}},
            Row{"DE", {"de", "deu", "ger", "german"}},
            Row{"IT", {"it", "ita", "italian"}},
            Row{"PT", {"pt", "por", "portuguese"}},
            Row{"RU", {"ru", "rus", "russian"}},
            Row{"TR", {"tr", "tur", "turkish"}},
            Row{"FA", {"fa", "fas", "per", "farsi"}},
            Row{"UR", {"ur", "urd"}},
            Row{"HI", {"hi", "hin", "hindi"}},
            Row{"NL", {"nl", "nld", "dut", "dutch"}},
            Row{"SV", {"sv", "swe", "swedish"}},
            Row{"NO", {"no", "nor", "norwegian"}},
            Row{"DA", {"da", "dan"}},
            Row{"FI", {"fi", "fin"}},
            Row{"PL", {"pl", "pol"}},
            Row{"RO", {"ro", "ron", "rum"}},
            Row{"BG", {"bg", "bul"}},
            Row{"EL", {"el", "ell", "gre"}},
            Row{"HE", {"he", "heb"}},
            Row{"ZH", {"zh", "zho", "chi", "chinese"}},
            Row{"JA", {"ja", "jpn", "japanese"}},
            Row{"KO", {"ko", "kor", "korean"}},
            Row{"TH", {"th", "tha"}},
            Row{"ID", {"id", "ind", "indonesian"}},
            Row{"MS", {"ms", "may", "msa", "malay"}},
            Row{"VI", {"vi", "vie"}},
        };
        QHash<QString, QString> map;
        for (const Row &row : rows) {
            for (const char *alias : row.aliases)
                map.insert(QString::fromLatin1(alias), QString::fromLatin1(row.code));
        }
        return map;
    }();
    return table;
}

// Aliases are at most this many letters; longer words are no alias.
constexpr int kLongestAlias = 12;

// Reads the word as a base-27 number with digits 1 to 26: "ar" is 1 * 27 + 18 = 45. As no letter
// is 0, words of different length cannot share a key, and 12 letters stay below 27^12, well within
// 64 bits. LanguageWordScan::ascii must pack in the same way, or lookups will miss.
quint64 aliasKey(const QString &alias)
{
    quint64 key = 0;
    for (const QChar c : alias)
        key = key * 27 + quint64(c.unicode() - u'a' + 1);
    return key;
}

// The aliases by their packed key.
const QHash<quint64, QString> &languageAliasKeys()
{
    static const QHash<quint64, QString> table = [] {
        QHash<quint64, QString> keys;
        const QHash<QString, QString> &names = languageAliases();
        for (auto it = names.constBegin(); it != names.constEnd(); ++it)
            keys.insert(aliasKey(it.key()), it.value());
        return keys;
    }();
    return table;
}

// ASCII by table: a letter's place in the alphabet (1-26, either case), a word break (the
// punctuation below and the white space of \s), or neither.
constexpr std::uint8_t kAsciiBreak = 27;
// Characters left at 0, such as digits, are skipped without ending the word, so "FR2" still packs
// as "fr".
constexpr std::array<std::uint8_t, 128> kAsciiWordClass = [] {
    std::array<std::uint8_t, 128> table{};
    for (int c = 0; c < 26; ++c) {
        table[std::size_t('a' + c)] = std::uint8_t(c + 1);
        table[std::size_t('A' + c)] = std::uint8_t(c + 1);
    }
    for (const char ch : std::string_view("[](){}:;,|/\\_-. \t\n\v\f\r"))
        table[static_cast<unsigned char>(ch)] = kAsciiBreak;
    return table;
}();

bool isLanguageWordBreak(char16_t c)
{
    if (c < 0x80)
        return kAsciiWordClass[c] == kAsciiBreak;
    return isEcmaSpace(c);
}

// Lower sorts first; -1 marks a code without a fixed place.
int languagePriority(const QString &code)
{
    if (code == u"AR")
        return 0;
    if (code == u"FR")
        return 1;
    if (code == u"EN")
        return 2;
    return -1;
}

} // namespace

// Accepts 1900 to 2039 standing as a word of its own, like \b(19\d\d|20[0-3]\d)\b. "Film (2021)"
// gives 2021, while "20215" and "x2021" give nothing, because a word character touches the four
// digits.
QStringList extractYearTokens(const std::optional<QString> &text)
{
    QStringList years;
    if (isBlank(text))
        return years;
    const QString &s = *text;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i + 4 <= n; ++i) {
        if (i > 0 && isAsciiWordChar(s.at(i - 1).unicode()))
            continue;
        if (i + 4 < n && isAsciiWordChar(s.at(i + 4).unicode()))
            continue;
        const char16_t a = s.at(i).unicode();
        const char16_t b = s.at(i + 1).unicode();
        const char16_t c = s.at(i + 2).unicode();
        const char16_t d = s.at(i + 3).unicode();
        if (!isAsciiDigit(c) || !isAsciiDigit(d))
            continue;
        const bool nineteen = a == u'1' && b == u'9';
        const bool twenty = a == u'2' && b == u'0' && c <= u'3';
        if (nineteen || twenty) {
            addUnique(years, s.mid(i, 4));
            // Together with the loop's own step this moves past the whole year.
            i += 3;
        }
    }
    return years;
}

QStringList extractGenreTokens(const std::optional<QString> &text)
{
    QStringList genres;
    if (isBlank(text))
        return genres;
    const QString trimmed = trimText(*text);
    // Must run before the quotes are blanked below, since the pairs are recognised by them.
    addNamePairValues(trimmed, genres);

    // Brackets and quotes become blanks instead of being removed, so the words on either side do
    // not run together; cleanFilterToken folds the extra blanks afterwards.
    QString flattened = trimmed;
    for (QChar &c : flattened) {
        switch (c.unicode()) {
        case u'[':
        case u']':
        case u'(':
        case u')':
        case u'{':
        case u'}':
        case u'"':
        case u'\'':
        case u'`': c = u' '; break;
        default: break;
        }
    }
    for (const QString &piece : splitGenreText(flattened))
        addIfMeaningful(genres, piece);
    return genres;
}

namespace {

// A bit per packed key hash of every alias: most words are no alias and end at this bit.
class AliasKeyFilter {
public:
    explicit AliasKeyFilter(const QHash<quint64, QString> &aliases)
    {
        for (auto it = aliases.constBegin(); it != aliases.constEnd(); ++it) {
            // The slot's upper bits choose one of the 1024 words and its low six bits the position
            // in it: slot 130 is bit 2 of word 2.
            const quint64 bit = slot(it.key());
            m_bits[std::size_t(bit >> 6)] |= quint64(1) << (bit & 63);
        }
    }
    // False is certain, true is not: two keys can share a slot, so a hit still needs the lookup in
    // the hash table.
    [[nodiscard]] bool mayHold(quint64 key) const
    {
        const quint64 bit = slot(key);
        return (m_bits[std::size_t(bit >> 6)] >> (bit & 63)) & 1;
    }

private:
    // Keeps the top 16 bits of the wrapped product, so a slot is 0 to 65535, exactly the number of
    // bits in m_bits. Changing the shift means changing the array's size with it.
    static quint64 slot(quint64 key) { return (key * 0x9E3779B97F4A7C15ULL) >> 48; }
    std::array<quint64, 1024> m_bits{};
};

// One pass over a text's UTF-16 code units, lower-casing as it goes: words of ASCII letters
// packed into one key, looked up among the aliases.
class LanguageWordScan {
public:
    explicit LanguageWordScan(QStringList &codes)
        : m_codes(codes)
    {}
    // The last word.
    void finish() { flush(); }

    void unit(char16_t u)
    {
        if (u < 0x80) {
            ascii(static_cast<unsigned char>(u));
            return;
        }
        // Some characters outside ASCII have an ASCII lower case, such as the Kelvin sign U+212A,
        // which becomes "k"; hence the second range test after lowering.
        u = QChar::toLower(u);
        if (u < 0x80)
            ascii(static_cast<unsigned char>(u));
        else if (isLanguageWordBreak(u))
            flush();
    }
    void ascii(unsigned char c)
    {
        // Letters beyond kLongestAlias still raise m_length but no longer enter the key. The key
        // therefore cannot overflow, and flush can tell an overlong word from an alias that
        // happens to be its beginning.
        const std::uint8_t cls = kAsciiWordClass[c];
        if (cls == kAsciiBreak)
            flush();
        else if (cls != 0 && ++m_length <= kLongestAlias)
            m_key = m_key * 27 + cls;
    }

private:
    void flush()
    {
        // Cheapest test first: length, then the bit filter, then the hash lookup. Consecutive
        // breaks arrive here with length 0 and add nothing.
        if (m_length > 0 && m_length <= kLongestAlias && filter().mayHold(m_key)) {
            const auto &aliases = languageAliasKeys();
            if (const auto it = aliases.constFind(m_key); it != aliases.constEnd())
                addUnique(m_codes, it.value());
        }
        // Reset whether or not the word matched, or its letters would run into the next one.
        m_key = 0;
        m_length = 0;
    }
    static const AliasKeyFilter &filter()
    {
        static const AliasKeyFilter keys(languageAliasKeys());
        return keys;
    }

    // Belongs to the caller and must outlive the scan. Codes already in it are not added again.
    QStringList &m_codes;
    quint64 m_key = 0;
    int m_length = 0;
};

bool isUtf8Continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed sequence at `at` that ends in the BMP (2 or 3 bytes), else 0.
int bmpSequenceLength(std::string_view bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    const std::size_t left = bytes.size() - at;
    // Two-byte leads start at C2, because C0 and C1 could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && isUtf8Continuation(byte(at + 1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // The remaining length is tested first, so a sequence cut off at the end of the text is
        // not read past it.
        if (left < 3 || !isUtf8Continuation(byte(at + 1)) || !isUtf8Continuation(byte(at + 2)))
            return 0;
        // No overlong forms, no surrogates.
        if ((lead == 0xE0 && byte(at + 1) < 0xA0) || (lead == 0xED && byte(at + 1) > 0x9F))
            return 0;
        return 3;
    }
    // Stray continuation bytes, C0, C1 and every lead from F0 up end here.
    return 0;
}

} // namespace

void appendLanguageCodes(QStringView text, QStringList &codes)
{
    LanguageWordScan scan(codes);
    for (const QChar c : text)
        scan.unit(c.unicode());
    // No break follows a word at the very end, so without this the "FR" in "Movie FR" would be
    // lost.
    scan.finish();
}

void appendUtf8LanguageCodes(std::string_view bytes, QStringList &codes)
{
    // Only ASCII and BMP characters can break or spell a word: anything else (characters past
    // the BMP, ill-formed bytes) reads as U+FFFD, which does neither.
    LanguageWordScan scan(codes);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            scan.ascii(lead);
            ++i;
            continue;
        }
        const int length = bmpSequenceLength(bytes, i);
        if (length == 2) {
            // C3 A7 becomes (3 << 6) | 0x27 = U+00E7, the "ç" that the scanner skips.
            scan.unit(char16_t(((lead & 0x1F) << 6) | (static_cast<unsigned char>(bytes[i + 1]) & 0x3F)));
        } else if (length == 3) {
            // E3 80 80 becomes U+3000, a white space that ends the word.
            scan.unit(char16_t(((lead & 0x0F) << 12) | ((static_cast<unsigned char>(bytes[i + 1]) & 0x3F) << 6)
                               | (static_cast<unsigned char>(bytes[i + 2]) & 0x3F)));
        }
        // A length of 0 still moves one byte on, so the loop ends on any input. The bytes of a
        // four-byte character are passed one at a time, each without effect on the current word.
        i += std::size_t(std::max(length, 1));
    }
    scan.finish();
}

QStringList extractLanguageCodesFromValues(const QList<std::optional<QString>> &values)
{
    QStringList codes;
    // Each value gets its own scan, so a word cannot continue from one value into the next; an
    // absent value is skipped.
    for (const std::optional<QString> &value : values) {
        if (value)
            appendLanguageCodes(*value, codes);
    }
    return codes;
}

// Orders AR, FR, EN first and the other codes after them by plain string comparison. AR against EN
// gives 0 - 2 = -2, and DE against EN gives 1, so EN comes first although DE precedes it in the
// alphabet.
int compareLanguageCodes(const QString &a, const QString &b)
{
    const int pa = languagePriority(a);
    const int pb = languagePriority(b);
    if (pa >= 0 && pb >= 0)
        return pa - pb;
    if (pa >= 0)
        return -1;
    if (pb >= 0)
        return 1;
    return a.compare(b);
}
