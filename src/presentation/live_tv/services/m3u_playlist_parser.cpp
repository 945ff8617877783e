#include "presentation/live_tv/services/m3u_playlist_parser.h"

#include "core/utils/parsing_utils.h"
#include "core/utils/text_utils.h"
#include "core/utils/url_utils.h"
#include "platform/async/off_thread.h"
#include "platform/async/work_team.h"
#include "platform/system/memory_pages.h"
#include "platform/text/ascii_bytes.h"
#include "platform/text/stored_utf8.h"
#include "presentation/live_tv/services/live_tv_errors.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// ---- characters -------------------------------------------------------------------------------

// The trim of the whole system: white space and the byte-order mark.
inline bool isTrimmable(char16_t c)
{
    if (c < 0x80)
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    return c == 0xFEFF || QChar::isSpace(c);
}

inline QStringView trimView(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isTrimmable(s[b].unicode()))
        ++b;
    while (e > b && isTrimmable(s[e - 1].unicode()))
        --e;
    return s.sliced(b, e - b);
}

// What `\s` matches in an ECMAScript pattern.
inline bool isEcmaSpace(char16_t c)
{
    if (c < 0x80)
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
           || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

inline bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool isAsciiLower(char16_t c) { return c >= u'a' && c <= u'z'; }
inline bool isAsciiUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
inline char16_t asciiFold(char16_t c) { return isAsciiUpper(c) ? char16_t(c + 32) : c; }
// `\w` of an ECMAScript pattern.
inline bool isWordChar(char16_t c) { return isAsciiLower(c) || isAsciiUpper(c) || isAsciiDigit(c) || c == u'_'; }

bool isAscii(QStringView s)
{
    for (QChar c : s) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Equality with an ASCII lower-case key, ignoring ASCII case on the left.
bool equalsLowerKey(QStringView s, QLatin1StringView lowerKey)
{
    if (s.size() != lowerKey.size())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (asciiFold(s[i].unicode()) != char16_t(uchar(lowerKey.data()[i])))
            return false;
    }
    return true;
}

// ---- lower-cased search text ------------------------------------------------------------------

// A text prepared for substring tests of ASCII needles as if it had been lower-cased: ASCII text
// is folded on the fly, anything else is lower-cased once.
struct FoldedText {
    QString storage;
    QStringView view;
    bool fold = false;

    explicit FoldedText(QStringView text)
    {
        if (isAscii(text)) {
            view = text;
            fold = true;
        } else {
            storage = text.toString().toLower();
            view = storage;
        }
    }

    [[nodiscard]] char16_t at(qsizetype i) const
    {
        const char16_t c = view[i].unicode();
        return fold ? asciiFold(c) : c;
    }

    [[nodiscard]] bool matchesAt(qsizetype p, QLatin1StringView needle) const
    {
        for (qsizetype k = 0; k < needle.size(); ++k) {
            if (at(p + k) != char16_t(uchar(needle.data()[k])))
                return false;
        }
        return true;
    }
};

// ---- labels ----------------------------------------------------------------------------------

const QString &label8k()
{
    static const QString s = QStringLiteral("8K");
    return s;
}
const QString &label4k()
{
    static const QString s = QStringLiteral("4K");
    return s;
}
const QString &labelFhd()
{
    static const QString s = QStringLiteral("FHD");
    return s;
}
const QString &labelHd()
{
    static const QString s = QStringLiteral("HD");
    return s;
}
const QString &labelSd()
{
    static const QString s = QStringLiteral("SD");
    return s;
}
const QString &labelHevc()
{
    static const QString s = QStringLiteral("HEVC");
    return s;
}
const QString &labelH264()
{
    static const QString s = QStringLiteral("H.264");
    return s;
}

// Which label needles occur in a text, found in one pass.
enum LabelNeedle : unsigned {
    n8k = 1u << 0,
    n4k = 1u << 1,
    nUhd = 1u << 2,
    nFhd = 1u << 3,
    n1080 = 1u << 4,
    n720 = 1u << 5,
    nHdWord = 1u << 6,
    n576 = 1u << 7,
    n480 = 1u << 8,
    nSdWord = 1u << 9,
    nHevc = 1u << 10,
    nH265 = 1u << 11,
    nX265 = 1u << 12,
    nH264 = 1u << 13,
    nX264 = 1u << 14,
    nAvc = 1u << 15,
    nHdAny = 1u << 16,
    nSdAny = 1u << 17,
};

unsigned scanLabelNeedles(const FoldedText &t)
{
    unsigned found = 0;
    const qsizetype n = t.view.size();
    auto has = [&](qsizetype p, const char *needle, qsizetype len) {
        return p + len <= n && t.matchesAt(p, QLatin1StringView(needle, len));
    };
    auto isWordAt = [&](qsizetype p, qsizetype len) {
        return (p == 0 || !isWordChar(t.at(p - 1))) && (p + len == n || !isWordChar(t.at(p + len)));
    };
    for (qsizetype p = 0; p < n; ++p) {
        switch (t.at(p)) {
        case u'8':
            if (has(p, "8k", 2))
                found |= n8k;
            break;
        case u'4':
            if (has(p, "4k", 2))
                found |= n4k;
            if (has(p, "480", 3))
                found |= n480;
            break;
        case u'u':
            if (has(p, "uhd", 3))
                found |= nUhd;
            break;
        case u'f':
            if (has(p, "fhd", 3))
                found |= nFhd;
            break;
        case u'1':
            if (has(p, "1080", 4))
                found |= n1080;
            break;
        case u'7':
            if (has(p, "720", 3))
                found |= n720;
            break;
        case u'5':
            if (has(p, "576", 3))
                found |= n576;
            break;
        case u'h':
            if (has(p, "hd", 2)) {
                found |= nHdAny;
                if (isWordAt(p, 2))
                    found |= nHdWord;
            }
            if (has(p, "hevc", 4))
                found |= nHevc;
            if (has(p, "h265", 4))
                found |= nH265;
            if (has(p, "h264", 4))
                found |= nH264;
            break;
        case u's':
            if (has(p, "sd", 2)) {
                found |= nSdAny;
                if (isWordAt(p, 2))
                    found |= nSdWord;
            }
            break;
        case u'x':
            if (has(p, "x265", 4))
                found |= nX265;
            if (has(p, "x264", 4))
                found |= nX264;
            break;
        case u'a':
            if (has(p, "avc", 3))
                found |= nAvc;
            break;
        default: break;
        }
    }
    return found;
}

// The "<name> <url>" text is searched as its two halves: no needle holds a blank, so none can
// span the joining blank, and that blank is a word boundary for the whole-word tests.
std::optional<QString> qualityLabelOf(unsigned found, bool wholeWords = true)
{
    if (!wholeWords) {
        if (found & nHdAny)
            found |= nHdWord;
        if (found & nSdAny)
            found |= nSdWord;
    }
    if (found & n8k)
        return label8k();
    if (found & (n4k | nUhd))
        return label4k();
    if (found & (nFhd | n1080))
        return labelFhd();
    if (found & (n720 | nHdWord))
        return labelHd();
    if (found & (n576 | n480 | nSdWord))
        return labelSd();
    return std::nullopt;
}

std::optional<QString> codecLabelOf(unsigned found)
{
    if (found & (nHevc | nH265 | nX265))
        return labelHevc();
    if (found & (nH264 | nX264 | nAvc))
        return labelH264();
    return std::nullopt;
}

// ---- label text of a URL ---------------------------------------------------------------------

bool isXtreamKindSegment(QStringView s)
{
    return equalsLowerKey(s, QLatin1StringView("live")) || equalsLowerKey(s, QLatin1StringView("movie"))
           || equalsLowerKey(s, QLatin1StringView("series")) || equalsLowerKey(s, QLatin1StringView("timeshift"));
}

// A stream id segment: digits, optionally with an extension ("123", "123.ts").
bool isStreamIdSegment(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && isAsciiDigit(s[i].unicode()))
        ++i;
    if (i == 0)
        return false;
    if (i == s.size())
        return true;
    if (s[i] != u'.' || i + 1 == s.size())
        return false;
    for (++i; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (!(isAsciiLower(c) || isAsciiUpper(c) || isAsciiDigit(c)))
            return false;
    }
    return true;
}

using Segments = QVarLengthArray<QStringView, 8>;

// The parts of a stream URL that may name a quality or codec: the path only (never the host,
// user info or query), and in an Xtream path ("/live/<user>/<pass>/<id>.ts", the short
// "/<user>/<pass>/<id>" form, "/timeshift/<user>/<pass>/...") neither the user name, the
// password nor the numeric stream id. A text without "://" (a local path) counts as a whole.
Segments labelSegmentsOfUrl(QStringView url)
{
    Segments kept;
    const qsizetype sep = url.indexOf(u"://");
    if (sep < 0) {
        kept.append(url);
        return kept;
    }
    qsizetype i = sep + 3;
    while (i < url.size() && url[i] != u'/' && url[i] != u'?' && url[i] != u'#')
        ++i;
    qsizetype end = i;
    while (end < url.size() && url[end] != u'?' && url[end] != u'#')
        ++end;
    Segments segments;
    for (const QStringView s : url.sliced(i, end - i).tokenize(u'/', Qt::SkipEmptyParts))
        segments.append(s);
    qsizetype kind = -1;
    for (qsizetype k = 0; k + 2 < segments.size(); ++k) {
        if (isXtreamKindSegment(segments[k])) {
            kind = k;
            break;
        }
    }
    const bool shortForm = kind < 0 && segments.size() == 3 && isStreamIdSegment(segments[2]);
    for (qsizetype k = 0; k < segments.size(); ++k) {
        if (shortForm)
            break;
        if (kind >= 0 && k > kind) {
            if (k <= kind + 2 || isStreamIdSegment(segments[k]))
                continue;
        }
        kept.append(segments[k]);
    }
    return kept;
}

unsigned scanUrlLabelNeedles(QStringView url)
{
    unsigned found = 0;
    for (const QStringView segment : labelSegmentsOfUrl(url))
        found |= scanLabelNeedles(FoldedText(segment));
    return found;
}

// ---- slugs -----------------------------------------------------------------------------------

void appendSlug(QString &out, QStringView text, QStringView fallback)
{
    QString lowered;
    QStringView src = text;
    if (!isAscii(text)) {
        lowered = text.toString().toLower();
        src = lowered;
    }
    bool wrote = false;
    bool pendingDash = false;
    for (QChar qc : src) {
        const char16_t c = asciiFold(qc.unicode());
        if (isAsciiLower(c) || isAsciiDigit(c)) {
            if (pendingDash && wrote)
                out.append(QLatin1Char('-'));
            out.append(QChar(c));
            wrote = true;
            pendingDash = false;
        } else {
            pendingDash = true;
        }
    }
    if (!wrote)
        out.append(fallback);
}

bool isCategorySlugChar(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return QChar::isLetterOrNumber(c);
    }
}

// Category ids keep the letters and digits of every script (case folded), so groups named in
// Arabic, Hindi or Cyrillic keep categories of their own; ASCII names give the same ids as the
// ASCII slug.
void appendCategorySlug(QString &out, QStringView text, QStringView fallback)
{
    if (isAscii(text)) {
        appendSlug(out, text, fallback);
        return;
    }
    const QString folded = text.toString().toCaseFolded();
    bool wrote = false;
    bool pendingDash = false;
    const qsizetype n = folded.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = folded[i];
        qsizetype len = 1;
        char32_t code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < n && folded[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, folded[i + 1]);
            len = 2;
        }
        if (isCategorySlugChar(code)) {
            if (pendingDash && wrote)
                out.append(QLatin1Char('-'));
            out.append(QStringView(folded).sliced(i, len));
            wrote = true;
            pendingDash = false;
        } else {
            pendingDash = true;
        }
        i += len;
    }
    if (!wrote)
        out.append(fallback);
}

// ---- UTF-8 text ------------------------------------------------------------------------------

// Playlist lines are read as UTF-8 bytes, checked valid before any of these see them.
using Bytes = std::string_view;

inline int utf8Length(uchar lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

inline char32_t utf8At(const char *p, int length)
{
    const auto b = [p](int i) { return char32_t(uchar(p[i])); };
    switch (length) {
    case 1: return b(0);
    case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    }
}

// The trim and `\s` rules for a code point; beyond U+FFFF neither matches (as for the two
// surrogates of UTF-16).
inline bool isTrimmable32(char32_t c) { return c <= 0xFFFF && isTrimmable(char16_t(c)); }
inline bool isEcmaSpace32(char32_t c) { return c <= 0xFFFF && isEcmaSpace(char16_t(c)); }

inline bool isAsciiBlank(uchar b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

[[gnu::noinline]] int trimmableBeyondAscii(Bytes s, size_t i)
{
    const int length = utf8Length(uchar(s[i]));
    return isTrimmable32(utf8At(s.data() + i, length)) ? length : 0;
}

[[gnu::noinline]] int ecmaSpaceBeyondAscii(Bytes s, size_t i)
{
    const int length = utf8Length(uchar(s[i]));
    return isEcmaSpace32(utf8At(s.data() + i, length)) ? length : 0;
}

// The bytes of a trimmable character at `i`; 0 when none starts there.
inline int trimmableAt(Bytes s, size_t i)
{
    const uchar b = uchar(s[i]);
    if (b < 0x80)
        return isAsciiBlank(b) ? 1 : 0;
    return trimmableBeyondAscii(s, i);
}

// The bytes of a character `\s` matches at `i`; 0 when none starts there.
inline int ecmaSpaceAt(Bytes s, size_t i)
{
    const uchar b = uchar(s[i]);
    if (b < 0x80)
        return isAsciiBlank(b) ? 1 : 0;
    return ecmaSpaceBeyondAscii(s, i);
}

inline size_t codePointStartBefore(Bytes s, size_t end, size_t floor)
{
    size_t start = end - 1;
    while (start > floor && (uchar(s[start]) & 0xC0) == 0x80)
        --start;
    return start;
}

inline Bytes trimBytes(Bytes s)
{
    // Most texts start and end with a visible ASCII character.
    if (s.empty() || (uchar(s.front()) - 0x21u < 0x5Fu && uchar(s.back()) - 0x21u < 0x5Fu))
        return s;
    size_t b = 0;
    size_t e = s.size();
    while (b < e) {
        const int n = trimmableAt(s, b);
        if (n == 0)
            break;
        b += size_t(n);
    }
    while (e > b) {
        const size_t start = codePointStartBefore(s, e, b);
        if (trimmableAt(s, start) == 0)
            break;
        e = start;
    }
    return s.substr(b, e - b);
}

inline QString textOf(Bytes s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

inline bool startsWithBytes(Bytes s, Bytes prefix) { return s.substr(0, prefix.size()) == prefix; }

// Equality with an ASCII lower-case key, ignoring ASCII case on the left.
bool equalsLowerKey(Bytes s, QLatin1StringView lowerKey)
{
    if (qsizetype(s.size()) != lowerKey.size())
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (asciiFold(uchar(s[i])) != char16_t(uchar(lowerKey.data()[i])))
            return false;
    }
    return true;
}

// The bytes of `s` that start with an ASCII lower-case prefix once lower-cased (the Kelvin sign
// lower-cases to "k"); 0 when it does not.
size_t loweredPrefixLength(Bytes s, QLatin1StringView prefix)
{
    size_t i = 0;
    for (qsizetype k = 0; k < prefix.size(); ++k) {
        if (i >= s.size())
            return 0;
        const char16_t want = char16_t(uchar(prefix.data()[k]));
        if (want == u'k' && s.substr(i, 3) == "\xE2\x84\xAA") {
            i += 3;
            continue;
        }
        if (asciiFold(uchar(s[i])) != want)
            return 0;
        ++i;
    }
    return i;
}

// ---- M3U attributes -------------------------------------------------------------------------

// The bytes of an attribute key: ASCII letters, digits, '_' and '-'.
constexpr std::array<bool, 256> kM3uKeyBytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    return table;
}();

inline bool isM3uKeyChar(uchar c) { return kM3uKeyBytes[c]; }

// The end of the run of key bytes from `from`, four at a time while it lasts.
inline size_t keyRunEnd(Bytes text, size_t from)
{
    const auto isKey = [&text](size_t at) { return isM3uKeyChar(uchar(text[at])); };
    size_t j = from;
    while (j + 4 <= text.size() && (isKey(j) & isKey(j + 1) & isKey(j + 2) & isKey(j + 3)))
        j += 4;
    while (j < text.size() && isKey(j))
        ++j;
    return j;
}

// The attributes an entry reads. Every key takes part in both passes (a match of any key moves
// the scan on), but only these are kept, so a line with thousands of attributes stays linear.
enum EntryAttr { attrTvgId, attrTvgName, attrTvgLogo, attrGroupTitle, attrName, entryAttrCount };

struct EntryAttrs {
    std::optional<Bytes> values[entryAttrCount];

    [[nodiscard]] const std::optional<Bytes> &operator[](EntryAttr a) const { return values[a]; }
};

// Up to eight bytes from `p` as one word, in memory order.
inline quint64 wordOf(const char *p, size_t count)
{
    quint64 word = 0;
    std::memcpy(&word, p, count);
    return word;
}

// The same of key bytes, lower-cased: setting bit 5 lower-cases a letter and keeps a digit or
// '-' as it is ('_' becomes DEL, which no name holds).
inline quint64 foldedKeyWord(Bytes text, size_t at, size_t count)
{
    quint64 bit5 = 0;
    std::memset(&bit5, 0x20, count);
    return wordOf(text.data() + at, count) | bit5;
}

inline quint64 keyWord(std::string_view lower) { return wordOf(lower.data(), lower.size()); }

// The kept attribute a key (a run of key bytes) names, ignoring ASCII case, or -1.
int entryAttrOf(Bytes key)
{
    switch (key.size()) {
    case 4: return foldedKeyWord(key, 0, 4) == keyWord("name") ? attrName : -1;
    case 6: return foldedKeyWord(key, 0, 6) == keyWord("tvg-id") ? attrTvgId : -1;
    case 8: {
        const quint64 word = foldedKeyWord(key, 0, 8);
        return word == keyWord("tvg-name") ? attrTvgName : word == keyWord("tvg-logo") ? attrTvgLogo : -1;
    }
    case 11:
        return foldedKeyWord(key, 0, 8) == keyWord("group-ti") && foldedKeyWord(key, 8, 3) == keyWord("tle")
                   ? attrGroupTitle
                   : -1;
    default: return -1;
    }
}

// Quotes in the attribute text of real playlists are not always balanced: a value may hold an
// escaped quote (\") or a stray one, and a quote may be missing. A quote opens a value only
// right after "=" (blanks allowed), and closes it only when it is not escaped and what follows
// ends the value: the end, a blank, a comma or the next key=. Double and single quotes both
// delimit values.
inline bool isQuoteChar(char c) { return c == '"' || c == '\''; }

// Skips the characters `\s` matches from `i`.
inline size_t skipEcmaSpaces(Bytes s, size_t i)
{
    while (i < s.size()) {
        const int n = ecmaSpaceAt(s, i);
        if (n == 0)
            break;
        i += size_t(n);
    }
    return i;
}

bool closesValue(Bytes text, size_t q)
{
    if (q > 0 && text[q - 1] == '\\')
        return false;
    const size_t n = text.size();
    const size_t i = q + 1;
    if (i >= n)
        return true;
    if (text[i] == ',' || ecmaSpaceAt(text, i) > 0)
        return true;
    size_t j = keyRunEnd(text, i);
    if (j == i)
        return false;
    j = skipEcmaSpaces(text, j);
    return j < n && text[j] == '=';
}

constexpr size_t kNoPosition = std::numeric_limits<size_t>::max();

// Finds closing quotes; remembers where a search found none, since whether a quote closes does
// not depend on where the search began: later searches from there on fail at once. The last
// searches are remembered too: the attributes are read after the comma that ends them is found,
// and both look for the same closing quotes.
class QuoteCloser {
public:
    explicit QuoteCloser(Bytes text)
        : m_text(text)
    {}

    // The first closing quote at or after `from` and before `limit`. Whether a quote before a
    // comma closes depends only on the text up to that comma, so a closer of a text also serves
    // the text's beginning up to a comma, as `limit`.
    [[nodiscard]] size_t find(char quote, size_t from, size_t limit = kNoPosition)
    {
        const size_t q = remembered(quote, from);
        return q < limit ? q : kNoPosition;
    }

private:
    struct Search {
        size_t from;
        size_t found;
        char quote;
    };

    [[nodiscard]] size_t remembered(char quote, size_t from)
    {
        for (size_t k = 0; k < m_searchCount; ++k) {
            if (m_searches[k].from == from && m_searches[k].quote == quote)
                return m_searches[k].found;
        }
        const size_t found = search(quote, from);
        if (m_searchCount < m_searches.size())
            m_searches[m_searchCount++] = Search{from, found, quote};
        return found;
    }

    [[nodiscard]] size_t search(char quote, size_t from)
    {
        size_t &failedFrom = quote == '"' ? m_noDoubleFrom : m_noSingleFrom;
        if (from >= failedFrom)
            return kNoPosition;
        for (size_t q = m_text.find(quote, from); q != Bytes::npos; q = m_text.find(quote, q + 1)) {
            if (closesValue(m_text, q))
                return q;
        }
        failedFrom = from;
        return kNoPosition;
    }

    Bytes m_text;
    size_t m_noDoubleFrom = kNoPosition;
    size_t m_noSingleFrom = kNoPosition;
    std::array<Search, 16> m_searches;
    size_t m_searchCount = 0;
};

// Two passes in the manner of the patterns ([A-Za-z0-9_-]+)\s*=\s*"([^"]*)" and
// ([A-Za-z0-9_-]+)\s*=\s*([^",\s]+), each taking every match from left to right, with the quote
// rule above. A failed match at the start of a key run fails at every later start inside the
// run as well, so the scan skips the run.
// Calls `matchValue(keyStart, keyEnd, valueStart)` for every key run followed by "=" (blanks
// around it allowed); `matchValue` returns where the scan goes on, or kNoPosition when the value
// does not match, in which case the scan skips the key run.
template <typename MatchValue>
void scanM3uKeyValues(Bytes text, MatchValue matchValue)
{
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        if (!isM3uKeyChar(uchar(text[i]))) {
            ++i;
            continue;
        }
        const size_t j = keyRunEnd(text, i + 1);
        size_t k = skipEcmaSpaces(text, j);
        if (k < n && text[k] == '=') {
            k = skipEcmaSpaces(text, k + 1);
            const size_t next = matchValue(i, j, k);
            if (next != kNoPosition) {
                i = next;
                continue;
            }
        }
        i = j;
    }
}

// The unquoted pass only fills attributes still missing: when none that is read is, it cannot
// change what the entry sees.
bool lacksAttributes(const EntryAttrs &attributes, bool needName)
{
    bool missing = needName && !attributes[attrName] && !attributes[attrTvgName];
    for (int a = 0; a < attrName; ++a)
        missing = missing || !attributes.values[a];
    return missing;
}

// `needName`: the title is empty, so "name" is read when "tvg-name" is missing. `closer` is
// that of the text, or of a text that `text` is the beginning of up to a comma.
void parseM3uAttributes(Bytes text, EntryAttrs &out, bool needName, QuoteCloser &closer)
{
    const size_t n = text.size();
    // Quoted pass.
    scanM3uKeyValues(text, [&](size_t keyStart, size_t keyEnd, size_t k) -> size_t {
        if (k >= n || !isQuoteChar(text[k]))
            return kNoPosition;
        const size_t close = closer.find(text[k], k + 1, n);
        if (close == kNoPosition)
            return kNoPosition;
        const int attr = entryAttrOf(text.substr(keyStart, keyEnd - keyStart));
        if (attr >= 0)
            out.values[attr] = trimBytes(text.substr(k + 1, close - k - 1));
        return close + 1;
    });
    if (!lacksAttributes(out, needName))
        return;
    scanM3uKeyValues(text, [&](size_t keyStart, size_t keyEnd, size_t k) -> size_t {
        size_t v = k;
        while (v < n) {
            const char c = text[v];
            if (c == '"' || c == ',' || ecmaSpaceAt(text, v) > 0)
                break;
            v += size_t(utf8Length(uchar(c)));
        }
        if (v == k)
            return kNoPosition;
        const int attr = entryAttrOf(text.substr(keyStart, keyEnd - keyStart));
        if (attr >= 0 && !out.values[attr])
            out.values[attr] = text.substr(k, v - k);
        return v;
    });
}

// The first ',', '"' or '\'' at or after `from`; npos when none.
size_t findCommaOrQuote(Bytes text, size_t from)
{
    const size_t n = text.size();
    size_t i = from;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, text.data() + i, 8);
        if (wordHasByte(word, ',') | wordHasByte(word, '"') | wordHasByte(word, '\''))
            break;
    }
    for (; i < n; ++i) {
        const char c = text[i];
        if (c == ',' || isQuoteChar(c))
            return i;
    }
    return Bytes::npos;
}

// Whether the last character before `at` that `\s` does not match is "=".
bool followsEquals(Bytes text, size_t at)
{
    while (at > 0) {
        const size_t start = codePointStartBefore(text, at, 0);
        if (ecmaSpaceAt(text, start) == 0)
            return text[start] == '=';
        at = start;
    }
    return false;
}

// The comma that ends the attribute text: the first one outside a quoted value (quote rule
// above). When a value's quote never closes, the first comma after that quote. `closer` is the
// text's.
size_t findUnquotedComma(Bytes text, QuoteCloser &closer)
{
    for (size_t i = 0;;) {
        const size_t at = findCommaOrQuote(text, i);
        if (at == Bytes::npos || text[at] == ',')
            return at;
        if (!followsEquals(text, at)) {
            i = at + 1;
            continue;
        }
        const size_t close = closer.find(text[at], at + 1);
        if (close == kNoPosition)
            return text.find(',', at + 1);
        i = close + 1;
    }
}

// Reads the usual shape of an entry's text after "#EXTINF:" in one pass: a duration (key bytes
// and dots), then key="value" pairs, each after one space, then the comma and the title, or
// the end. Only double quotes, no blanks around "=", and each value's first quote after its
// opening one closes it, followed by a space, the comma or the end (and not escaped). On such a
// text both passes above read these values and find this comma; false for any other text,
// which they read instead. `comma` is npos when there is none.
bool readUsualAttributes(Bytes body, EntryAttrs &out, size_t &comma)
{
    const size_t n = body.size();
    size_t i = 0;
    while (i < n && (isM3uKeyChar(uchar(body[i])) || body[i] == '.'))
        ++i;
    for (;;) {
        if (i == n || body[i] == ',') {
            comma = i == n ? Bytes::npos : i;
            return true;
        }
        if (body[i] != ' ')
            return false;
        const size_t keyStart = ++i;
        i = keyRunEnd(body, keyStart);
        if (i == keyStart || i + 2 >= n || body[i] != '=' || body[i + 1] != '"')
            return false;
        const size_t open = i + 1;
        const void *quote = std::memchr(body.data() + open + 1, '"', n - open - 1);
        if (!quote)
            return false;
        const size_t close = size_t(static_cast<const char *>(quote) - body.data());
        if (body[close - 1] == '\\' || (close + 1 < n && body[close + 1] != ' ' && body[close + 1] != ','))
            return false;
        const int attr = entryAttrOf(body.substr(keyStart, i - keyStart));
        if (attr >= 0)
            out.values[attr] = trimBytes(body.substr(open + 1, close - open - 1));
        i = close + 1;
    }
}

// ---- header options --------------------------------------------------------------------------

struct HeaderOption {
    QString name;
    QString value;
};

// `t` is trimmed.
std::optional<HeaderOption> parseInlineHeaderDirective(Bytes t)
{
    if (t.empty() || t.front() != '#')
        return std::nullopt;
    size_t prefix = loweredPrefixLength(t, QLatin1StringView("#extvlcopt:"));
    if (prefix == 0)
        prefix = loweredPrefixLength(t, QLatin1StringView("#kodiprop:"));
    if (prefix == 0)
        return std::nullopt;
    const Bytes rest = t.substr(prefix);
    const size_t eq = rest.find('=');
    if (eq == Bytes::npos || eq < 1)
        return std::nullopt;
    const Bytes optionBytes = trimBytes(rest.substr(0, eq));
    const Bytes value = trimBytes(rest.substr(eq + 1));
    if (value.empty())
        return std::nullopt;
    const auto is = [&optionBytes](const char *name) {
        if (isAsciiBytes(optionBytes))
            return equalsLowerKey(optionBytes, QLatin1StringView(name));
        // Lower-cased in full: a few letters outside ASCII lower-case into it.
        return textOf(optionBytes).toLower() == QLatin1StringView(name);
    };
    static const QString userAgent = QStringLiteral("User-Agent");
    static const QString referer = QStringLiteral("Referer");
    static const QString origin = QStringLiteral("Origin");
    const QString *header = nullptr;
    if (is("http-user-agent") || is("http_user_agent"))
        header = &userAgent;
    else if (is("http-referrer") || is("http_referrer") || is("http-referer"))
        header = &referer;
    else if (is("http-origin") || is("http_origin"))
        header = &origin;
    else
        return std::nullopt;
    return HeaderOption{*header, textOf(value)};
}

// ---- URLs ------------------------------------------------------------------------------------

// True when QUrl would write the text back exactly as it is: an ASCII absolute URL with a
// lower-case scheme and host, no user info, no default or padded port, and only characters that
// need no encoding. Most playlist entries are like this, and it saves a full parse per entry.
// Which byte values are lower-case ASCII letters, digits, `extra` and, with `upper`, upper-case
// letters (a full table: a byte needs no range check first).
constexpr std::array<bool, 256> asciiTable(std::string_view extra, bool upper = false)
{
    std::array<bool, 256> table{};
    for (uchar c = 'a'; c <= 'z'; ++c)
        table[c] = true;
    for (uchar c = 'A'; upper && c <= 'Z'; ++c)
        table[c] = true;
    for (uchar c = '0'; c <= '9'; ++c)
        table[c] = true;
    for (const char c : extra)
        table[size_t(uchar(c))] = true;
    return table;
}
// The characters a canonical path, query or fragment holds as they are ('#' apart), of a
// canonical scheme after its first letter, and of a canonical host name.
constexpr auto kUriPathChars = asciiTable("-._~!$&'()*+,;=:@/?", true);
constexpr auto kSchemeChars = asciiTable("+-.");
constexpr auto kHostChars = asciiTable("-.");

inline bool inTable(const std::array<bool, 256> &table, char16_t c) { return c < 0x100 && table[c]; }

inline char16_t unitAt(QStringView s, qsizetype i) { return s[i].unicode(); }
inline char16_t unitAt(std::string_view s, qsizetype i) { return uchar(s[size_t(i)]); }

template <typename S>
bool isAlreadyCanonicalText(S s)
{
    const qsizetype n = qsizetype(s.size());
    if (n == 0 || !isAsciiLower(unitAt(s, 0)))
        return false;
    qsizetype i = 1;
    while (i < n && inTable(kSchemeChars, unitAt(s, i)))
        ++i;
    if (i + 2 >= n || unitAt(s, i) != u':' || unitAt(s, i + 1) != u'/' || unitAt(s, i + 2) != u'/')
        return false;
    const qsizetype schemeSize = i;
    i += 3;
    const qsizetype hostStart = i;
    while (i < n && inTable(kHostChars, unitAt(s, i)))
        ++i;
    const qsizetype hostEnd = i;
    // A port of digits, then the end of the authority.
    qsizetype colon = -1;
    if (i < n && unitAt(s, i) == u':') {
        colon = i++;
        while (i < n && isAsciiDigit(unitAt(s, i)))
            ++i;
    }
    if (i < n && unitAt(s, i) != u'/' && unitAt(s, i) != u'?' && unitAt(s, i) != u'#')
        return false;
    if (hostEnd == hostStart || !(isAsciiLower(unitAt(s, hostStart)) || isAsciiDigit(unitAt(s, hostStart))))
        return false;
    if (colon >= 0) {
        const qsizetype portSize = i - colon - 1;
        if (portSize == 0 || portSize > 5 || unitAt(s, colon + 1) == u'0')
            return false;
        int port = 0;
        for (qsizetype k = colon + 1; k < i; ++k)
            port = port * 10 + (unitAt(s, k) - u'0');
        // Schemes with a default port are short.
        char16_t scheme[16];
        int defaultPort = -1;
        if (schemeSize <= qsizetype(std::size(scheme))) {
            for (qsizetype k = 0; k < schemeSize; ++k)
                scheme[k] = unitAt(s, k);
            defaultPort = defaultPortForScheme(QStringView(scheme, schemeSize));
        }
        if (port == defaultPort || port > 65535)
            return false;
    }
    if constexpr (std::is_same_v<S, std::string_view>) {
        // Bytes eight at a time while all of them are such characters.
        const auto ok = [&s](qsizetype k) { return kUriPathChars[uchar(s[size_t(k)])]; };
        while (i + 8 <= n
               && (ok(i) & ok(i + 1) & ok(i + 2) & ok(i + 3) & ok(i + 4) & ok(i + 5) & ok(i + 6) & ok(i + 7)))
            i += 8;
    }
    bool inFragment = false;
    for (; i < n; ++i) {
        const char16_t c = unitAt(s, i);
        if (inTable(kUriPathChars, c))
            continue;
        if (c != u'#' || inFragment)
            return false;
        inFragment = true;
    }
    return true;
}

bool isAlreadyCanonical(QStringView s) { return isAlreadyCanonicalText(s); }

template <typename S>
qsizetype indexOfUnit(S s, char16_t c, qsizetype from = 0)
{
    for (qsizetype i = from; i < qsizetype(s.size()); ++i) {
        if (unitAt(s, i) == c)
            return i;
    }
    return -1;
}

// Whether the `colon` units before a URL's ':' name a network scheme (letter case aside).
template <typename S>
bool hasNetworkScheme(S url, qsizetype colon)
{
    static constexpr const char *schemes[] = {"http", "https", "rtmp", "rtmps", "rtsp", "rtp", "udp"};
    for (const char *name : schemes) {
        const QLatin1StringView key(name);
        if (key.size() != colon)
            continue;
        bool same = true;
        for (qsizetype i = 0; same && i < colon; ++i)
            same = asciiFold(unitAt(url, i)) == char16_t(uchar(key.data()[i]));
        if (same)
            return true;
    }
    return false;
}

template <typename S>
bool isNetworkStreamText(S url)
{
    const qsizetype n = qsizetype(url.size());
    const qsizetype colon = indexOfUnit(url, u':');
    if (colon <= 0 || !hasNetworkScheme(url, colon))
        return false;
    if (colon + 2 >= n || unitAt(url, colon + 1) != u'/' || unitAt(url, colon + 2) != u'/')
        return false;
    // The host: between "//" (and any user info) and the port, path, query or fragment.
    const qsizetype authorityStart = colon + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < n) {
        const char16_t c = unitAt(url, authorityEnd);
        if (c == u'/' || c == u'?' || c == u'#' || c == u'\\')
            break;
        ++authorityEnd;
    }
    qsizetype hostStart = authorityStart;
    for (qsizetype i = authorityEnd - 1; i >= authorityStart; --i) {
        if (unitAt(url, i) == u'@') {
            hostStart = i + 1;
            break;
        }
    }
    if (hostStart < authorityEnd && unitAt(url, hostStart) == u'[') {
        const qsizetype close = indexOfUnit(url, u']', hostStart);
        return close >= 0 && close < authorityEnd && close - hostStart > 1;
    }
    qsizetype hostEnd = indexOfUnit(url, u':', hostStart);
    if (hostEnd < 0 || hostEnd > authorityEnd)
        hostEnd = authorityEnd;
    return hostEnd > hostStart;
}

// "[NO PUBLIC STREAM]" and the like: square brackets belong in a host only.
bool hasBracketOutsideAuthority(QStringView s)
{
    qsizetype authStart = -1;
    qsizetype authEnd = -1;
    const qsizetype sep = s.indexOf(u"://");
    if (sep > 0) {
        authStart = sep + 3;
        authEnd = authStart;
        while (authEnd < s.size() && s[authEnd] != u'/' && s[authEnd] != u'?' && s[authEnd] != u'#')
            ++authEnd;
    }
    for (qsizetype i = 0; i < s.size(); ++i) {
        if ((s[i] == u'[' || s[i] == u']') && !(i >= authStart && i < authEnd))
            return true;
    }
    return false;
}

QUrl driveFileUrl(QStringView path)
{
    QUrl url;
    url.setScheme(QStringLiteral("file"));
    // Back slashes are separators on every platform here, not only on Windows.
    QString slashed = path.toString();
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    url.setPath(QLatin1Char('/') + slashed);
    return url;
}

// ---- channels --------------------------------------------------------------------------------

bool isDrivePathBytes(Bytes t)
{
    return t.size() >= 3 && (isAsciiLower(uchar(t[0])) || isAsciiUpper(uchar(t[0]))) && t[1] == ':'
           && (t[2] == '\\' || t[2] == '/');
}

// A line that can be a stream location in a text without an M3U header: a URL with "//" after
// its scheme, a "file:" URL, an absolute or drive path; no control characters or undecodable
// bytes (U+FFFD).
bool isPlausibleEntry(Bytes line)
{
    for (size_t i = 0; i < line.size(); ++i) {
        const uchar c = uchar(line[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return false;
        if (c == 0xEF && line.substr(i, 3) == "\xEF\xBF\xBD")
            return false;
    }
    if (startsWithBytes(line, "/") || isDrivePathBytes(trimBytes(line))
        || loweredPrefixLength(line, QLatin1StringView("file:")) > 0)
        return true;
    size_t i = 0;
    while (i < line.size()) {
        const char16_t c = uchar(line[i]);
        if (!(isAsciiLower(c) || isAsciiUpper(c)
              || (i > 0 && (isAsciiDigit(c) || c == u'+' || c == u'-' || c == u'.'))))
            break;
        ++i;
    }
    return i > 0 && startsWithBytes(line.substr(i), "://");
}

struct CategoryInfo {
    QString id;
    QString name;
    QString lowerName;
};

// A channel's place in the sort: its category and its lower-cased name, kept in its piece's
// one text of sort names.
struct SortKey {
    int category = 0;
    quint32 offset = 0;
    quint32 size = 0;
    // The channel's place in the catalogue, once sorted.
    quint32 place = 0;
};

// Compares two texts code unit by code unit.
int compareUnits(const char16_t *a, qsizetype na, const char16_t *b, qsizetype nb)
{
    const qsizetype n = std::min(na, nb);
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

// An entry whose URL line has not come yet. Its texts are views of the piece's bytes.
struct PendingEntry {
    Bytes name;
    bool unnamed = false;
    bool madeUp = false;
    // The group; empty when none. While `inherits`, the group in force where the piece starts
    // (not known until the pieces before it are read) comes first, and this is the "#EXTGRP:"
    // group met after the entry opened.
    Bytes group;
    bool inherits = false;
    std::optional<Bytes> tvgId;
    std::optional<Bytes> tvgName;
    std::optional<Bytes> tvgLogo;
    LiveHeaders headers;
};

// A text of an entry: bytes of the playlist, or (`owned`) one of its piece's own texts.
struct EntryText {
    quint32 offset = 0;
    quint32 size = 0;
    quint8 folder = 0;
    bool owned = false;
};

// A channel read from a piece, built once the URL lines before its piece are counted. Kept
// small: a large playlist has a hundred thousand of them at once.
struct EntryRecord {
    EntryText name;
    EntryText tvgId;
    EntryText tvgName;
    EntryText lateGroup;
    EntryText logo;
    EntryText url;
    // URL lines of the piece up to and including this entry's.
    quint32 number = 0;
    // -1 while the group is inherited.
    int category = -1;
    int headers = -1;
    bool hasTvgId = false;
    bool unnamed = false;
    bool madeUp = false;
};

// Where a piece starts: the whole text, or right after a stream URL line (so no entry is
// waiting and no header option is pending there).
struct PieceStart {
    bool atTextStart = true;
    // Whether the text's first line with content is an M3U header; known up front.
    bool hasHeader = false;
};

constexpr std::string_view kUnnamed = "Unnamed Channel";
constexpr std::string_view kUncategorized = "Uncategorized";

// What an ASCII byte is in a slug: itself lower-cased when a letter or digit, else 0 (a
// separator).
constexpr std::array<char, 128> kSlugChars = [] {
    std::array<char, 128> chars{};
    for (int c = 0; c < 128; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            chars[size_t(c)] = char(c);
        else if (c >= 'A' && c <= 'Z')
            chars[size_t(c)] = char(c + 32);
    }
    return chars;
}();

// Appends the slug of `text` (well-formed UTF-8) as appendSlug() makes it from the decoded
// text: lower case, runs of anything but a-z and 0-9 as one "-", no leading or trailing "-";
// `fallback` when nothing is left. Outside ASCII only two letters lower-case into a-z: U+0130
// into "i" and a combining dot (which separates), the Kelvin sign into "k"; every other code
// point separates.
void appendSlugBytes(std::string &out, Bytes text, std::string_view fallback)
{
    // A slug is never longer than its text: each "-" stands for at least one byte.
    const size_t start = out.size();
    out.resize(start + text.size());
    char *const begin = out.data() + start;
    char *p = begin;
    bool pendingDash = false;
    const auto keep = [&](char c) {
        if (pendingDash && p != begin)
            *p++ = '-';
        *p++ = c;
        pendingDash = false;
    };
    for (size_t i = 0; i < text.size();) {
        const uchar lead = uchar(text[i]);
        if (lead < 0x80) {
            // Without branches: the output never passes the input read so far, so both stores
            // stay inside the room made for it.
            const char c = kSlugChars[lead];
            const bool kept = c != 0;
            *p = '-';
            p += int(kept && pendingDash && p != begin);
            *p = c;
            p += int(kept);
            pendingDash = !kept;
            ++i;
            continue;
        }
        const int length = std::min(utf8Length(lead), int(text.size() - i));
        const char32_t c = utf8At(text.data() + i, length);
        if (c == 0x212A) {
            keep('k');
        } else if (c == 0x130) {
            keep('i');
            pendingDash = true;
        } else {
            pendingDash = true;
        }
        i += size_t(length);
    }
    const bool wrote = p != begin;
    out.resize(size_t(p - out.data()));
    if (!wrote)
        out += fallback;
}

// Appends `text` (well-formed UTF-8) as UTF-16, lower-cased as QString::toLower() lower-cases
// it: each code point by itself, to its simple lower case but for U+0130, whose lower case is
// "i" and a combining dot above.
void appendLowerUtf16(std::vector<char16_t> &out, Bytes text)
{
    for (size_t i = 0; i < text.size();) {
        const uchar lead = uchar(text[i]);
        if (lead < 0x80) {
            out.push_back(asciiFold(lead));
            ++i;
            continue;
        }
        const int length = std::min(utf8Length(lead), int(text.size() - i));
        const char32_t c = utf8At(text.data() + i, length);
        i += size_t(length);
        if (c == 0x130) {
            out.push_back(u'i');
            out.push_back(char16_t(0x307));
            continue;
        }
        const char32_t lower = QChar::toLower(c);
        if (QChar::requiresSurrogates(lower)) {
            out.push_back(QChar::highSurrogate(lower));
            out.push_back(QChar::lowSurrogate(lower));
        } else {
            out.push_back(char16_t(lower));
        }
    }
}

// Reads the lines of one piece of UTF-8 bytes into entry records; the channels are built from
// them once every piece is read.
class PieceParser {
public:
    PieceParser(const std::optional<QUrl> &base, bool remote, const QString &location, const PieceStart &start)
        : m_base(base)
        , m_load(std::make_shared<LiveLoadParts>())
        , m_remote(remote)
        , m_hasHeader(start.hasHeader)
        , m_groupKnown(start.atTextStart)
    {
        m_load->m3uSource = location;
    }

    // Reads the lines of [b, e); false when a line is not valid UTF-8 and `checkUtf8` is set.
    bool read(const char *data, size_t b, size_t e, bool checkUtf8)
    {
        m_data = data;
        // Entries of real lists take 100 to 300 bytes.
        m_records.reserve((e - b) / 128 + 16);
        m_keys.reserve((e - b) / 128 + 16);
        m_sortNames.reserve((e - b) / 12);
        // The next CR at or after the line's start (most texts have none, or one per line).
        size_t nextCr = 0;
        bool crKnown = false;
        for (size_t pos = b; pos < e;) {
            const void *nl = std::memchr(data + pos, '\n', e - pos);
            size_t lineEnd = nl ? size_t(static_cast<const char *>(nl) - data) : e;
            if (!crKnown || nextCr < pos) {
                crKnown = true;
                const void *cr = std::memchr(data + pos, '\r', e - pos);
                nextCr = cr ? size_t(static_cast<const char *>(cr) - data) : e;
            }
            size_t next = lineEnd + 1;
            if (nextCr < lineEnd) {
                lineEnd = nextCr;
                next = nextCr + 1 < e && data[nextCr + 1] == '\n' ? nextCr + 2 : nextCr + 1;
            }
            const Bytes raw(data + pos, lineEnd - pos);
            if (!isAsciiBytes(raw)) {
                if (checkUtf8 && !isValidUtf8Bytes(raw))
                    return false;
            }
            handleLine(trimBytes(raw));
            pos = next;
        }
        return true;
    }

    [[nodiscard]] bool hasHeader() const { return m_hasHeader; }
    [[nodiscard]] bool isHls() const { return m_isHls; }
    // Lines that cannot be stream locations, counted while the text has no M3U header.
    [[nodiscard]] qint64 junkLines() const { return m_junkLines; }
    // Lines of markup ("<html>", "<body>", ...), header or not.
    [[nodiscard]] qint64 markupLines() const { return m_markupLines; }
    [[nodiscard]] qint64 urlLines() const { return m_urlCount; }
    // The last "#EXTGRP:" group of the piece (none for a blank one or none at all), and whether
    // the piece had one.
    [[nodiscard]] bool hadGroupLine() const { return m_sawGroupLine; }
    [[nodiscard]] std::optional<Bytes> lastGroup() const { return m_currentGroup; }
    [[nodiscard]] const std::vector<EntryRecord> &records() const { return m_records; }
    [[nodiscard]] const std::vector<SortKey> &keys() const { return m_keys; }
    [[nodiscard]] const char16_t *sortName(const SortKey &key) const { return m_sortNames.data() + key.offset; }
    [[nodiscard]] const std::vector<CategoryInfo> &categories() const { return m_categories; }
    // The piece's channels in each of its categories.
    [[nodiscard]] const std::vector<std::size_t> &categoryCounts() const { return m_categoryCounts; }

    // Once the pieces before this one are read: the number of URL lines before it and the group
    // in force where it starts settle the inherited groups and the made-up names.
    void settle(qint64 urlLinesBefore, std::optional<Bytes> groupAtStart)
    {
        m_urlLinesBefore = urlLinesBefore;
        if (!m_unsettled)
            return;
        for (size_t i = 0; i < m_records.size(); ++i) {
            EntryRecord &r = m_records[i];
            if (r.category < 0) {
                const Bytes group = groupAtStart && !groupAtStart->empty() ? *groupAtStart : bytesOf(r.lateGroup);
                r.category = categoryFor(group);
                m_keys[i].category = r.category;
                ++m_categoryCounts[size_t(r.category)];
            }
            if (r.madeUp) {
                std::string name = "channel ";
                appendNumber(name, urlLinesBefore + r.number);
                m_keys[i].offset = quint32(m_sortNames.size());
                m_keys[i].size = quint32(name.size());
                for (const char c : name)
                    m_sortNames.push_back(char16_t(uchar(c)));
            }
        }
    }

    // The parts the piece's channels share, for build(): each thread building channels gives
    // them a count of its own (its own handle to the same parts), so that threads do not fight
    // over one count.
    [[nodiscard]] std::shared_ptr<const LiveLoadParts> loadHandle() const
    {
        const auto handle = std::make_shared<std::shared_ptr<const LiveLoadParts>>(m_load);
        return std::shared_ptr<const LiveLoadParts>(handle, m_load.get());
    }

    // Where the channel of record `index` goes in the catalogue; each record's is set by one
    // thread, while other threads may read the names of the keys.
    void setPlace(size_t index, std::size_t place) { m_keys[index].place = quint32(place); }

    // Makes `channel` (a new one) that of record `index`, sharing `load` (from loadHandle())
    // and the texts of its category, its texts cut from `arena` (the calling thread's); safe to
    // call from several threads at once once settled.
    void build(size_t index, const std::shared_ptr<const LiveLoadParts> &load, const CompactText &categoryId,
               const CompactText &categoryName, std::string &id, std::string &madeUpName, LiveTextArena &arena,
               LiveChannel &channel) const
    {
        const EntryRecord &r = m_records[index];
        const qint64 n = m_urlLinesBefore + r.number;
        Bytes name = bytesOf(r.name);
        const Bytes tvgId = bytesOf(r.tvgId);
        const Bytes tvgName = bytesOf(r.tvgName);
        if (r.madeUp) {
            madeUpName.assign("Channel ");
            appendNumber(madeUpName, n);
            name = madeUpName;
        } else if (r.unnamed) {
            name = kUnnamed;
        }
        id.assign("m3u:");
        appendNumber(id, n);
        id += ':';
        appendSlugBytes(id, name, "channel");

        if (!tvgId.empty()) {
            const uchar first = uchar(tvgId.front());
            if (isAsciiDigit(first) || first == '+' || first == '-')
                channel.setStreamId(parseDecimalInteger(textOf(tvgId)));
        }
        const Bytes rawName = r.madeUp || r.unnamed ? Bytes() : name;
        const bool ownGuideName = r.hasTvgId && tvgName != rawName;
        // The texts are whole code points of well-formed UTF-8 (the lines are checked as they
        // are read, or come from a decoded text), and none starts with a byte-order mark: they
        // are trimmed, and the byte-order mark is white space to the trim.
        LiveChannelTexts texts;
        texts.id = LiveTextInput::fromWellFormedUtf8(id);
        texts.name = LiveTextInput::fromWellFormedUtf8(name);
        texts.logo = inputOf(r.logo);
        texts.streamUrl = inputOf(r.url);
        if (r.hasTvgId) {
            if (!tvgId.empty())
                texts.epgChannelId = LiveTextInput::fromWellFormedUtf8(tvgId);
        } else if (!tvgName.empty()) {
            texts.epgChannelId = LiveTextInput::fromWellFormedUtf8(tvgName);
        }
        if (ownGuideName)
            texts.guideName = LiveTextInput::fromWellFormedUtf8(tvgName);
        channel.setTexts(load, texts, &arena);
        channel.setCategoryId(categoryId);
        channel.setCategoryName(categoryName);
        channel.setSourceType(LiveSourceType::m3u);
        if (r.headers >= 0)
            channel.setHeaders(m_headers[size_t(r.headers)]);
        // An own guide name is in the texts already: the setter finds it there and keeps it.
        channel.setM3uEntry(n, r.hasTvgId, tvgName, rawName, true);
    }

private:
    [[nodiscard]] EntryText spanOf(Bytes text) const
    {
        EntryText out;
        out.offset = quint32(text.data() - m_data);
        out.size = quint32(text.size());
        return out;
    }
    [[nodiscard]] Bytes bytesOf(const EntryText &text) const { return Bytes(m_data + text.offset, text.size); }
    [[nodiscard]] EntryText spanOf(const LiveTextInput &in) const
    {
        EntryText out;
        if (in.isUtf8) {
            out = spanOf(in.utf8);
        } else {
            out.offset = quint32(m_ownedTexts.size() - 1);
            out.size = quint32(in.utf16.size());
            out.owned = true;
        }
        out.folder = in.folder;
        return out;
    }
    [[nodiscard]] LiveTextInput inputOf(const EntryText &text) const
    {
        LiveTextInput in;
        if (text.owned) {
            const QString &owned = m_ownedTexts[text.offset];
            in = LiveTextInput(QStringView(owned).right(qsizetype(text.size)));
        } else {
            in = LiveTextInput::fromWellFormedUtf8(bytesOf(text));
        }
        in.folder = text.folder;
        return in;
    }

    static void appendNumber(std::string &out, qint64 n)
    {
        char digits[24];
        size_t first = std::size(digits);
        for (quint64 v = quint64(n); v != 0 || first == std::size(digits); v /= 10)
            digits[--first] = char('0' + v % 10);
        out.append(digits + first, std::size(digits) - first);
    }

    void handleLine(Bytes line)
    {
        if (line.empty())
            return;
        if (line.front() == '#') {
            if (startsWithBytes(line, "#EXT-X-TARGETDURATION") || startsWithBytes(line, "#EXT-X-STREAM-INF"))
                m_isHls = true;
            if (startsWithBytes(line, "#EXTINF")) {
                openEntry(line);
                return;
            }
            if (startsWithBytes(line, "#EXTGRP:")) {
                m_currentGroup = trimBytes(line.substr(8));
                m_groupKnown = true;
                m_sawGroupLine = true;
                if (m_entry && m_entry->group.empty())
                    m_entry->group = *m_currentGroup;
                return;
            }
            if (auto option = parseInlineHeaderDirective(line)) {
                m_pendingHeaders.insert(option->name, option->value);
                if (m_entry)
                    m_entry->headers.insert(option->name, option->value);
            }
            return;
        }
        addChannel(line);
    }

    void takeCurrentGroup(PendingEntry &entry) const
    {
        if (!m_groupKnown)
            entry.inherits = true;
        else if (m_currentGroup)
            entry.group = *m_currentGroup;
    }

    void openEntry(Bytes line)
    {
        const Bytes body = startsWithBytes(line, "#EXTINF:") ? line.substr(8) : line;
        EntryAttrs attributes;
        size_t comma = Bytes::npos;
        const auto titleAfter = [&body](size_t at) {
            return at != Bytes::npos ? trimBytes(body.substr(at + 1)) : Bytes();
        };
        bool usual = readUsualAttributes(body, attributes, comma);
        Bytes title = titleAfter(comma);
        if (usual && lacksAttributes(attributes, title.empty())) {
            usual = false;
            attributes = EntryAttrs();
        }
        if (!usual) {
            QuoteCloser closer(body);
            comma = findUnquotedComma(body, closer);
            const Bytes attrText = comma != Bytes::npos ? body.substr(0, comma) : body;
            title = titleAfter(comma);
            parseM3uAttributes(attrText, attributes, title.empty(), closer);
        }

        PendingEntry entry;
        entry.tvgId = attributes[attrTvgId];
        entry.tvgName = attributes[attrTvgName];
        entry.tvgLogo = attributes[attrTvgLogo];
        if (title.empty()) {
            if (const auto &nameAttr = attributes[attrTvgName] ? attributes[attrTvgName] : attributes[attrName])
                title = trimBytes(*nameAttr);
        }
        if (title.empty())
            entry.unnamed = true;
        else
            entry.name = title;
        if (const auto &group = attributes[attrGroupTitle])
            entry.group = trimBytes(*group);
        if (!m_pendingHeaders.isEmpty()) {
            entry.headers = m_pendingHeaders;
            m_pendingHeaders = LiveHeaders();
        }
        if (entry.group.empty())
            takeCurrentGroup(entry);
        m_entry = std::move(entry);
    }

    int categoryFor(Bytes group)
    {
        const Bytes name = group.empty() ? kUncategorized : group;
        if (m_lastCategory >= 0 && m_categoryKeys[size_t(m_lastCategory)] == name)
            return m_lastCategory;
        const auto it = m_categoryByName.find(name);
        if (it != m_categoryByName.end()) {
            m_lastCategory = it->second;
            return m_lastCategory;
        }
        CategoryInfo info;
        info.name = textOf(name);
        appendCategorySlug(info.id, info.name, u"uncategorized");
        info.lowerName = info.name.toLower();
        m_categories.push_back(std::move(info));
        m_categoryCounts.push_back(0);
        m_categoryKeys.push_back(name);
        m_lastCategory = int(m_categories.size() - 1);
        m_categoryByName.emplace(name, m_lastCategory);
        return m_lastCategory;
    }

    void addChannel(Bytes line)
    {
        // Markup is never a stream location (an error page behind an M3U header); nor, in a list
        // from the network, are words with blanks ("Account expired. Contact your provider"),
        // which would otherwise become a relative URL on the server.
        const bool markup = line.front() == '<';
        if (markup || (m_remote && line.find_first_of(" \t") != Bytes::npos && !isPlausibleEntry(line))) {
            if (markup)
                ++m_markupLines;
            if (!m_hasHeader)
                ++m_junkLines;
            m_entry.reset();
            m_pendingHeaders = LiveHeaders();
            return;
        }
        if (!m_hasHeader && !isPlausibleEntry(line))
            ++m_junkLines;
        EntryText url;
        bool network = true;
        if (isAlreadyCanonicalText(line)) {
            // Such a URL has "//" and a host (no user info) after its scheme: the scheme decides.
            if (m_remote)
                network = hasNetworkScheme(line, qsizetype(line.find(':')));
            if (network)
                url = spanOf(m_load->foldedUtf8(line));
        } else {
            m_ownedTexts.push_back(resolvePlaylistEntryUrl(textOf(line), m_base));
            const QString &resolved = m_ownedTexts.back();
            if (m_remote)
                network = isNetworkStreamUrl(resolved);
            // A folded text is the end of the URL: its size says where it starts.
            if (network)
                url = spanOf(m_load->folded(resolved));
        }
        const qint64 n = ++m_urlCount;
        // A list from the network names network streams only; a local list may name files.
        if (!network) {
            m_entry.reset();
            m_pendingHeaders = LiveHeaders();
            return;
        }
        if (!m_entry) {
            PendingEntry entry;
            entry.madeUp = true;
            entry.headers = m_pendingHeaders;
            takeCurrentGroup(entry);
            m_entry = std::move(entry);
        }
        m_pendingHeaders = LiveHeaders();
        PendingEntry &e = *m_entry;

        EntryRecord r;
        r.name = spanOf(e.name);
        r.unnamed = e.unnamed;
        r.madeUp = e.madeUp;
        r.number = quint32(n);
        r.hasTvgId = e.tvgId.has_value();
        if (e.tvgId)
            r.tvgId = spanOf(trimBytes(*e.tvgId));
        if (e.tvgName)
            r.tvgName = spanOf(trimBytes(*e.tvgName));
        if (e.tvgLogo)
            r.logo = spanOf(m_load->foldedUtf8(trimBytes(*e.tvgLogo)));
        r.url = url;
        if (e.inherits) {
            r.lateGroup = spanOf(e.group);
        } else {
            r.category = categoryFor(e.group);
            ++m_categoryCounts[size_t(r.category)];
        }
        m_unsettled = m_unsettled || e.inherits || r.madeUp;
        if (!e.headers.isEmpty()) {
            r.headers = int(m_headers.size());
            m_headers.push_back(std::move(e.headers));
        }

        SortKey key;
        key.category = r.category;
        if (!r.madeUp) {
            const Bytes shown = r.unnamed ? kUnnamed : e.name;
            key.offset = quint32(m_sortNames.size());
            appendLowerUtf16(m_sortNames, shown);
            key.size = quint32(m_sortNames.size() - key.offset);
        }
        m_records.push_back(r);
        m_keys.push_back(key);
        m_entry.reset();
    }

    std::optional<QUrl> m_base;
    std::shared_ptr<LiveLoadParts> m_load;
    // The whole text the piece is part of: records keep offsets into it.
    const char *m_data = nullptr;
    bool m_remote = false;
    bool m_hasHeader = false;
    bool m_isHls = false;
    // Whether the group in force is known: from the text's start, or since an "#EXTGRP:" line.
    bool m_groupKnown = false;
    bool m_sawGroupLine = false;
    qint64 m_junkLines = 0;
    qint64 m_markupLines = 0;
    std::optional<PendingEntry> m_entry;
    LiveHeaders m_pendingHeaders;
    std::optional<Bytes> m_currentGroup;
    qint64 m_urlCount = 0;
    qint64 m_urlLinesBefore = 0;

    std::vector<CategoryInfo> m_categories;
    std::vector<std::size_t> m_categoryCounts;
    // Whether settle() has records to change: inherited groups or made-up names.
    bool m_unsettled = false;
    std::vector<Bytes> m_categoryKeys;
    std::unordered_map<Bytes, int> m_categoryByName;
    int m_lastCategory = -1;
    std::vector<EntryRecord> m_records;
    std::vector<SortKey> m_keys;
    std::vector<char16_t> m_sortNames;
    std::vector<LiveHeaders> m_headers;
    // Texts the records view that are not in the bytes (URLs written in canonical form).
    std::deque<QString> m_ownedTexts;
};

LiveCatalog singleChannelFallback(bool isHls, const QString &location, const QString &sourceName)
{
    LiveCatalog catalog;
    catalog.sourceType = LiveSourceType::m3u;
    catalog.sourceName = sourceName;
    if (isHls) {
        const QString trimmed = trimText(location);
        LiveStreamVariant variant;
        variant.id = QStringLiteral("m3u_single_default");
        variant.url = trimmed;
        variant.label = QStringLiteral("Auto");
        variant.formatHint = inferLiveStreamFormatHint(trimmed);
        variant.isDefault = true;
        LiveChannel channel;
        const QString id = QStringLiteral("m3u:single");
        const QString name = QStringLiteral("Live Stream");
        LiveChannelTexts texts;
        texts.id = id;
        texts.name = name;
        texts.streamUrl = trimmed;
        channel.setTexts(nullptr, texts);
        channel.setCategoryId(QStringLiteral("playlist"));
        channel.setCategoryName(QStringLiteral("Playlist"));
        channel.setSourceType(LiveSourceType::m3u);
        channel.setStreamVariants({variant});
        catalog.channels = {channel};
        catalog.categories = {
            LiveCategory{QStringLiteral("all"), QStringLiteral("All Channels"), 0, true},
            LiveCategory{QStringLiteral("playlist"), QStringLiteral("Playlist"), 1, false},
        };
        return catalog;
    }
    catalog.categories = {LiveCategory{QStringLiteral("all"), QStringLiteral("All Channels"), 0, true}};
    return catalog;
}

// Catalogues this large are sorted on the pool, buckets of about this many channels a task.
constexpr std::size_t kParallelSortItems = 20000;
constexpr std::size_t kSortTaskItems = 4096;

// The first 24 code units of a name as it compares (lower-cased), packed so that the order of
// the integers is the order of those units; names equal in them are compared by their sizes
// when both fit in them, else in full.
constexpr int kPrefixWords = 6;
constexpr quint32 kPrefixUnits = kPrefixWords * 4;

// Every field is written when the item is filled.
struct SortItem {
    quint64 prefix[kPrefixWords];
    quint32 size;
    quint32 part;
    quint32 index;
    // The channel's category among its piece's.
    quint32 category;
};

void setNamePrefix(SortItem &item, const char16_t *name, quint32 size)
{
    quint32 at = 0;
    for (quint64 &word : item.prefix) {
        quint64 key = 0;
        for (int i = 0; i < 4; ++i, ++at)
            key = (key << 16) | (at < size ? name[at] : char16_t(0));
        word = key;
    }
}

using ParserList = std::vector<std::unique_ptr<PieceParser>>;

// The pieces' channels merged in text order, sorted by category then name, and the categories.
LiveCatalog assembleCatalog(WorkTeam &team, ParserList &parts, const QString &location, const QString &sourceName)
{
    bool isHls = false;
    qint64 junk = 0;
    qint64 markup = 0;
    std::size_t total = 0;
    for (const auto &part : parts) {
        isHls = isHls || part->isHls();
        junk += part->junkLines();
        markup += part->markupLines();
        total += part->records().size();
    }
    // Not a playlist at all: no M3U header and lines that cannot be stream locations (an HTML
    // or JSON error page, random bytes).
    if (!parts.front()->hasHeader() && junk > 0)
        throw PlaylistFormatException(QStringLiteral("The source is not a playlist"));
    // An HTML page behind an M3U header, with no stream in it, is no playlist either.
    if (total == 0 && markup > 0 && !isHls)
        throw PlaylistFormatException(QStringLiteral("The source is not a playlist"));
    // An HLS media or master playlist is one stream, however many segments or renditions it has.
    if (total == 0 || isHls)
        return singleChannelFallback(isHls, location, sourceName);

    // One category per group name over all pieces, ranked by lower-cased name (equal lower-cased
    // names share a rank, so their channels sort by name alone).
    struct Group {
        QStringView lowerName;
        int rank = 0;
    };
    std::vector<Group> groups;
    QHash<QStringView, int> groupByName;
    std::vector<std::vector<int>> groupOf(parts.size());
    for (std::size_t p = 0; p < parts.size(); ++p) {
        for (const CategoryInfo &info : parts[p]->categories()) {
            const auto it = groupByName.constFind(QStringView(info.name));
            if (it != groupByName.constEnd()) {
                groupOf[p].push_back(it.value());
            } else {
                groupByName.insert(QStringView(info.name), int(groups.size()));
                groupOf[p].push_back(int(groups.size()));
                groups.push_back(Group{info.lowerName, 0});
            }
        }
    }
    std::vector<int> byLowerName(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i)
        byLowerName[i] = int(i);
    std::sort(byLowerName.begin(), byLowerName.end(), [&groups](int a, int b) {
        const int c = groups[size_t(a)].lowerName.compare(groups[size_t(b)].lowerName, Qt::CaseSensitive);
        return c != 0 ? c < 0 : a < b;
    });
    int ranks = 0;
    for (std::size_t i = 0; i < byLowerName.size(); ++i) {
        if (i > 0 && groups[size_t(byLowerName[i])].lowerName != groups[size_t(byLowerName[i - 1])].lowerName)
            ++ranks;
        groups[size_t(byLowerName[i])].rank = ranks;
    }
    ++ranks;

    // Bucketed by rank in text order, then each bucket sorted by name; ties keep text order.
    // Each piece fills its own places in the buckets: after those of the pieces before it.
    const bool parallel = total >= kParallelSortItems;
    LiveCatalog catalog;
    catalog.sourceType = LiveSourceType::m3u;
    catalog.sourceName = sourceName;
    // Room for the channels (built in place in ranges on the pool), made while they are sorted.
    const auto makeRoom = [&catalog, total] {
        catalog.channels.reserve(qsizetype(total));
        populatePagesForWriting(catalog.channels.data(), total * sizeof(LiveChannel));
        catalog.channels.resize(qsizetype(total));
    };
    const std::size_t rankCount = size_t(ranks);
    std::vector<std::size_t> placeOf(parts.size() * rankCount, 0); // per piece and rank
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const std::vector<std::size_t> &counted = parts[p]->categoryCounts();
        for (std::size_t c = 0; c < counted.size(); ++c)
            placeOf[p * rankCount + size_t(groups[size_t(groupOf[p][c])].rank)] += counted[c];
    }
    std::vector<std::size_t> bucketStart(rankCount + 1, 0);
    for (std::size_t r = 0, at = 0; r < rankCount; ++r) {
        bucketStart[r] = at;
        for (std::size_t p = 0; p < parts.size(); ++p)
            at += std::exchange(placeOf[p * rankCount + r], at);
        bucketStart[r + 1] = at;
    }
    // Not cleared first: every item is filled.
    const std::unique_ptr<SortItem[]> items = std::make_unique_for_overwrite<SortItem[]>(total);
    const auto fillBuckets = [&](int piece) {
        const std::size_t p = size_t(piece);
        std::size_t *place = placeOf.data() + p * rankCount;
        const std::vector<SortKey> &keys = parts[p]->keys();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const int rank = groups[size_t(groupOf[p][size_t(keys[i].category)])].rank;
            SortItem &item = items[place[size_t(rank)]++];
            setNamePrefix(item, parts[p]->sortName(keys[i]), keys[i].size);
            item.size = keys[i].size;
            item.part = quint32(p);
            item.index = quint32(i);
            item.category = quint32(keys[i].category);
        }
    };
    const auto less = [&parts](const SortItem &a, const SortItem &b) {
        for (int w = 0; w < kPrefixWords; ++w) {
            if (a.prefix[w] != b.prefix[w])
                return a.prefix[w] < b.prefix[w];
        }
        // A name may hold U+0000, which the packed prefix cannot tell from its end: of two names
        // that fit in it and agree in it, the shorter is the other's beginning.
        if (a.size <= kPrefixUnits && b.size <= kPrefixUnits) {
            if (a.size != b.size)
                return a.size < b.size;
        } else {
            const SortKey &ka = parts[a.part]->keys()[a.index];
            const SortKey &kb = parts[b.part]->keys()[b.index];
            const int c = compareUnits(parts[a.part]->sortName(ka), ka.size, parts[b.part]->sortName(kb), kb.size);
            if (c != 0)
                return c < 0;
        }
        return a.part != b.part ? a.part < b.part : a.index < b.index;
    };
    // Sorted on the pool: runs of small buckets together, a large bucket in runs of its own that
    // are then merged (the order is total, so this gives what one sort would).
    struct SortTask {
        int firstRank = 0;
        int endRank = 0; // a run of whole buckets; none: items [begin, end) of one bucket
        std::size_t begin = 0;
        std::size_t end = 0;
        // The large bucket the run is part of, among runsToMerge.
        std::size_t bucket = 0;
        [[nodiscard]] std::size_t items(const std::vector<std::size_t> &bucketStart) const
        {
            return endRank == 0 ? end - begin : bucketStart[size_t(endRank)] - bucketStart[size_t(firstRank)];
        }
    };
    std::vector<SortTask> tasks;
    std::vector<std::vector<std::size_t>> runsToMerge; // bounds of the runs of each large bucket
    for (int r = 0; r < ranks; ++r) {
        const std::size_t b = bucketStart[size_t(r)];
        const std::size_t e = bucketStart[size_t(r) + 1];
        if (parallel && e - b >= 2 * kSortTaskItems) {
            const std::size_t runs = (e - b) / kSortTaskItems;
            std::vector<std::size_t> bounds;
            for (std::size_t k = 0; k <= runs; ++k)
                bounds.push_back(b + (e - b) * k / runs);
            for (std::size_t k = 0; k < runs; ++k)
                tasks.push_back(SortTask{0, 0, bounds[k], bounds[k + 1], runsToMerge.size()});
            runsToMerge.push_back(std::move(bounds));
        } else if (!tasks.empty() && tasks.back().endRank == r
                   && e - bucketStart[size_t(tasks.back().firstRank)] < kSortTaskItems) {
            tasks.back().endRank = r + 1;
        } else {
            tasks.push_back(SortTask{r, r + 1, 0, 0, 0});
        }
    }
    // The largest first, so that no thread starts a long one when the others are nearly done.
    std::stable_sort(tasks.begin(), tasks.end(), [&bucketStart](const SortTask &a, const SortTask &b) {
        return a.items(bucketStart) > b.items(bucketStart);
    });
    // The runs of each large bucket still to sort: the thread that sorts the last one merges them.
    std::vector<std::atomic<int>> runsLeft(runsToMerge.size());
    for (std::size_t k = 0; k < runsToMerge.size(); ++k)
        runsLeft[k].store(int(runsToMerge[k].size()) - 1, std::memory_order_relaxed);
    // Each sorted item tells its record where its channel goes.
    const auto placeSorted = [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            parts[items[i].part]->setPlace(items[i].index, i);
    };
    const auto mergeRuns = [&](int bucket) {
        std::vector<std::size_t> bounds = runsToMerge[size_t(bucket)];
        while (bounds.size() > 2) {
            std::vector<std::size_t> merged{bounds.front()};
            for (std::size_t k = 0; k + 2 < bounds.size(); k += 2) {
                std::inplace_merge(items.get() + qsizetype(bounds[k]), items.get() + qsizetype(bounds[k + 1]),
                                   items.get() + qsizetype(bounds[k + 2]), less);
                merged.push_back(bounds[k + 2]);
            }
            if (bounds.size() % 2 == 0)
                merged.push_back(bounds.back());
            bounds = std::move(merged);
        }
        placeSorted(bounds.front(), bounds.back());
    };
    const auto sortTask = [&](int t) {
        const SortTask &task = tasks[size_t(t)];
        if (task.endRank == 0) {
            std::sort(items.get() + qsizetype(task.begin), items.get() + qsizetype(task.end), less);
            if (runsLeft[task.bucket].fetch_sub(1, std::memory_order_acq_rel) == 1)
                mergeRuns(int(task.bucket));
            return;
        }
        const std::size_t b = bucketStart[size_t(task.firstRank)];
        const std::size_t e = bucketStart[size_t(task.endRank)];
        for (int r = task.firstRank; r < task.endRank; ++r) {
            std::sort(items.get() + qsizetype(bucketStart[size_t(r)]),
                      items.get() + qsizetype(bucketStart[size_t(r) + 1]), less);
        }
        placeSorted(b, e);
    };
    if (parallel) {
        team.forEach(int(parts.size()), fillBuckets);
    } else {
        makeRoom();
        for (int p = 0; p < int(parts.size()); ++p)
            fillBuckets(p);
        for (int t = 0; t < int(tasks.size()); ++t)
            sortTask(t);
    }

    // One category per id, in the display order of its first channel; its name is that of the
    // last channel of the id in display order.
    struct CategoryCount {
        QString id;
        QString name;
        int count = 0;
        std::size_t lastItem = 0;
    };
    std::vector<CategoryCount> counts;
    std::vector<int> firstSeen;
    // Counted by one thread while the others build the channels.
    const auto countCategories = [&] {
        QHash<QStringView, int> countById;
        std::vector<std::vector<int>> slotOf(parts.size());
        for (std::size_t p = 0; p < parts.size(); ++p) {
            for (const CategoryInfo &info : parts[p]->categories()) {
                auto it = countById.constFind(QStringView(info.id));
                if (it == countById.constEnd()) {
                    it = countById.insert(QStringView(info.id), int(counts.size()));
                    counts.push_back(CategoryCount{info.id, QString(), 0, 0});
                }
                slotOf[p].push_back(it.value());
            }
        }
        for (std::size_t i = 0; i < total; ++i) {
            const SortItem &item = items[i];
            const int slot = slotOf[item.part][item.category];
            CategoryCount &c = counts[size_t(slot)];
            if (c.count++ == 0)
                firstSeen.push_back(slot);
            c.lastItem = i;
        }
        for (CategoryCount &c : counts) {
            if (c.count > 0) {
                const SortItem &item = items[c.lastItem];
                c.name = parts[item.part]->categories()[item.category].name;
            }
        }
    };
    // The channels are built in text order, each written to its place: the records and their
    // lines are read one after the other, rather than from all over the text in sorted order.
    std::vector<std::size_t> partStart{0}; // records before each piece
    for (const auto &part : parts)
        partStart.push_back(partStart.back() + part->keys().size());
    const int buildTasks = parallel ? int(std::min<std::size_t>(total / 1024, 64)) : 1;
    LiveTextArenaShelf arenas;
    const auto build = [&](int t) {
        const std::size_t b = total * std::size_t(t) / std::size_t(buildTasks);
        const std::size_t e = total * std::size_t(t + 1) / std::size_t(buildTasks);
        std::vector<std::shared_ptr<const LiveLoadParts>> loads;
        loads.reserve(parts.size());
        for (const auto &part : parts)
            loads.push_back(part->loadHandle());
        // The category texts too are the thread's own (made when its first channel of a group
        // comes), shared by its channels of the group in every piece.
        std::vector<std::optional<std::pair<CompactText, CompactText>>> categoryTexts(groups.size());
        std::string id;
        std::string name;
        const LiveTextArenaShelf::Lease arena(arenas);
        LiveChannel *out = catalog.channels.data();
        auto p = std::size_t(std::upper_bound(partStart.begin(), partStart.end(), b) - partStart.begin()) - 1;
        for (std::size_t at = b; at < e; ++p) {
            const PieceParser &part = *parts[p];
            const std::vector<SortKey> &keys = part.keys();
            const std::size_t from = at - partStart[p];
            const std::size_t to = std::min(e, partStart[p + 1]) - partStart[p];
            for (std::size_t i = from; i < to; ++i) {
                const SortKey &key = keys[i];
                auto &texts = categoryTexts[size_t(groupOf[p][size_t(key.category)])];
                if (!texts) {
                    const CategoryInfo &info = part.categories()[size_t(key.category)];
                    texts.emplace(CompactText(info.id), CompactText(info.name));
                }
                part.build(i, loads[p], texts->first, texts->second, id, name, *arena, out[key.place]);
            }
            at = partStart[p] + to;
        }
    };
    if (parallel) {
        // One loop: the room, the sort tasks, the count of the categories, then the build
        // ranges, which wait until every channel's place is known. Every sort task is taken
        // before the rest, and none waits for anything, so each wait ends.
        std::atomic<int> sortsLeft{int(tasks.size())};
        std::atomic<bool> roomMade{false};
        std::atomic<bool> failed{false};
        // False when a task before failed: its exception is the one rethrown.
        const auto await = [&failed](const auto &done) {
            while (!done()) {
                if (failed.load(std::memory_order_relaxed))
                    return false;
                std::this_thread::yield();
            }
            return true;
        };
        const auto allSorted = [&sortsLeft] { return sortsLeft.load(std::memory_order_acquire) == 0; };
        const auto roomReady = [&roomMade] { return roomMade.load(std::memory_order_acquire); };
        const int sortTasks = int(tasks.size());
        team.forEach(1 + sortTasks + 1 + buildTasks, [&](int t) {
            try {
                if (t == 0) {
                    makeRoom();
                    roomMade.store(true, std::memory_order_release);
                } else if (t <= sortTasks) {
                    sortTask(t - 1);
                    sortsLeft.fetch_sub(1, std::memory_order_acq_rel);
                } else if (t == sortTasks + 1) {
                    if (await(allSorted))
                        countCategories();
                } else if (await(allSorted) && await(roomReady)) {
                    build(t - sortTasks - 2);
                }
            } catch (...) {
                failed.store(true, std::memory_order_relaxed);
                throw;
            }
        });
    } else {
        countCategories();
        build(0);
    }
    std::vector<std::pair<QString, size_t>> lowered;
    lowered.reserve(firstSeen.size());
    for (const int slot : firstSeen)
        lowered.emplace_back(counts[size_t(slot)].name.toLower(), size_t(slot));
    std::stable_sort(lowered.begin(), lowered.end(), [](const auto &a, const auto &b) {
        return QStringView(a.first).compare(QStringView(b.first), Qt::CaseSensitive) < 0;
    });
    catalog.categories.reserve(qsizetype(counts.size()) + 1);
    catalog.categories.append(LiveCategory{QStringLiteral("all"), QStringLiteral("All Channels"), 0, true});
    for (const auto &entry : lowered) {
        const CategoryCount &c = counts[entry.second];
        catalog.categories.append(LiveCategory{c.id, c.name, c.count, false});
    }
    return catalog;
}

// ---- HLS -------------------------------------------------------------------------------------

inline bool isHlsKeyChar(char16_t c) { return isAsciiUpper(c) || isAsciiDigit(c) || c == u'-'; }

struct HlsAttr {
    QStringView key; // upper case as written
    QStringView value;
};
using HlsAttrList = QVarLengthArray<HlsAttr, 8>;

// Every match of ([A-Z0-9-]+)=(".*?"|[^,]+) from left to right; values keep their quotes.
HlsAttrList parseHlsAttributes(QStringView text)
{
    HlsAttrList out;
    // Past a handful of attributes the keys are indexed, so a line with thousands stays linear.
    QHash<QStringView, qsizetype> index;
    constexpr qsizetype kIndexFrom = 12;
    const qsizetype n = text.size();
    bool noMoreQuotes = false;
    for (qsizetype i = 0; i < n;) {
        if (!isHlsKeyChar(text[i].unicode())) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && isHlsKeyChar(text[j].unicode()))
            ++j;
        if (j < n && text[j] == u'=') {
            const qsizetype v = j + 1;
            qsizetype end = -1;
            if (v < n && text[v] == u'"' && !noMoreQuotes) {
                const qsizetype close = text.indexOf(u'"', v + 1);
                if (close >= 0)
                    end = close + 1;
                else
                    noMoreQuotes = true; // no later search can find one either
            }
            if (end < 0) {
                qsizetype e = v;
                while (e < n && text[e] != u',')
                    ++e;
                if (e > v)
                    end = e;
            }
            if (end > 0) {
                const QStringView key = trimView(text.sliced(i, j - i));
                const QStringView value = trimView(text.sliced(v, end - v));
                if (!key.isEmpty() && !value.isEmpty()) {
                    HlsAttr *existing = nullptr;
                    if (!index.isEmpty()) {
                        const auto it = index.constFind(key);
                        if (it != index.constEnd())
                            existing = &out[it.value()];
                    } else {
                        for (HlsAttr &a : out) {
                            if (a.key == key) {
                                existing = &a;
                                break;
                            }
                        }
                    }
                    if (existing) {
                        existing->value = value;
                    } else {
                        out.append(HlsAttr{key, value});
                        if (!index.isEmpty()) {
                            index.insert(key, out.size() - 1);
                        } else if (out.size() == kIndexFrom) {
                            for (qsizetype a = 0; a < out.size(); ++a)
                                index.insert(out[a].key, a);
                        }
                    }
                }
                i = end;
                continue;
            }
        }
        i = j;
    }
    return out;
}

std::optional<QStringView> hlsAttr(const HlsAttrList &attrs, QLatin1StringView upperKey)
{
    for (const HlsAttr &a : attrs) {
        if (a.key == upperKey)
            return a.value;
    }
    return std::nullopt;
}

QString withoutQuotes(QStringView s)
{
    QString out = s.toString();
    out.remove(QLatin1Char('"'));
    return out;
}

// The first (\d+)\s*x\s*(\d+), letter case ignored; the smaller side.
std::optional<qint64> hlsHeightFromResolution(QStringView s)
{
    const qsizetype n = s.size();
    auto readNumber = [&](qsizetype from, qsizetype to) {
        qint64 v = 0;
        for (qsizetype k = from; k < to; ++k)
            v = std::min<qint64>(v * 10 + (s[k].unicode() - u'0'), qint64(1) << 40);
        return v;
    };
    for (qsizetype i = 0; i < n;) {
        if (!isAsciiDigit(s[i].unicode())) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && isAsciiDigit(s[j].unicode()))
            ++j;
        qsizetype k = j;
        while (k < n && isEcmaSpace(s[k].unicode()))
            ++k;
        if (k < n && (s[k] == u'x' || s[k] == u'X')) {
            ++k;
            while (k < n && isEcmaSpace(s[k].unicode()))
                ++k;
            qsizetype m = k;
            while (m < n && isAsciiDigit(s[m].unicode()))
                ++m;
            if (m > k)
                return std::min(readNumber(i, j), readNumber(k, m));
        }
        i = j;
    }
    return std::nullopt;
}

std::optional<QString> codecLabelFromCodecs(const std::optional<QString> &codecs)
{
    if (!codecs || trimText(*codecs).isEmpty())
        return std::nullopt;
    const QString lower = codecs->toLower();
    if (lower.contains(u"hev1") || lower.contains(u"hvc1"))
        return QStringLiteral("HEVC");
    if (lower.contains(u"avc1"))
        return QStringLiteral("H.264");
    // HLS writes VP9 as "vp09".
    if (lower.contains(u"vp9") || lower.contains(u"vp09"))
        return QStringLiteral("VP9");
    if (lower.contains(u"av01"))
        return QStringLiteral("AV1");
    return *codecs;
}

std::optional<QString> audioCodecLabelFromCodecs(const std::optional<QString> &codecs)
{
    if (!codecs || trimText(*codecs).isEmpty())
        return std::nullopt;
    const QString lower = codecs->toLower();
    if (lower.contains(u"mp4a"))
        return QStringLiteral("AAC");
    if (lower.contains(u"ec-3") || lower.contains(u"eac3"))
        return QStringLiteral("E-AC3");
    if (lower.contains(u"ac-3") || lower.contains(u"ac3"))
        return QStringLiteral("AC3");
    if (lower.contains(u"opus"))
        return QStringLiteral("Opus");
    return std::nullopt;
}

// True when a CODECS value names codecs and all of them are audio codecs.
bool isAudioOnlyCodecs(const std::optional<QString> &codecs)
{
    if (!codecs)
        return false;
    bool any = false;
    for (const QStringView codec : QStringView(*codecs).tokenize(u',', Qt::SkipEmptyParts)) {
        const QString c = trimView(codec).toString().toLower();
        if (c.isEmpty())
            continue;
        any = true;
        const bool audio = c.startsWith(u"mp4a") || c.startsWith(u"ac-3") || c.startsWith(u"ec-3")
                           || c.startsWith(u"ac-4") || c == u"opus" || c == u"flac" || c == u"alac"
                           || c.startsWith(u"mp3");
        if (!audio)
            return false;
    }
    return any;
}

template <typename Fn>
void forEachTrimmedLine(QStringView text, Fn &&fn)
{
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        fn(trimView(text.sliced(pos, end - pos)));
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n')
            pos = end + 2;
        else
            pos = end + 1;
    }
}

} // namespace

namespace {

// The bytes 0x80 to 0x9F of Windows-1252; the five it leaves undefined keep their own value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decodeCp1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        dst[i] = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : char16_t(b);
    }
    return out;
}

QString decodeUtf16(QByteArrayView bytes, QStringDecoder::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

// UTF-8 when the bytes are valid UTF-8, else Windows-1252: what a text that names no charset
// most likely is.
QString decodeUtf8OrCp1252(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError())
        return text;
    return decodeCp1252(bytes);
}

} // namespace

PlaylistEncoding playlistEncodingOf(const QByteArray &bytes, QStringView contentType)
{
    // A byte-order mark says more than any header.
    if (bytes.startsWith("\xFF\xFE"))
        return {PlaylistEncoding::utf16le, 2};
    if (bytes.startsWith("\xFE\xFF"))
        return {PlaylistEncoding::utf16be, 2};
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {PlaylistEncoding::utf8, 3};

    const QString lower = contentType.toString().toLower();
    const qsizetype at = lower.lastIndexOf(u"charset=");
    if (at >= 0) {
        QStringView charset = QStringView(lower).sliced(at + 8);
        const qsizetype semi = charset.indexOf(u';');
        if (semi >= 0)
            charset = charset.first(semi);
        charset = trimView(charset);
        if (charset.size() >= 2 && charset.front() == u'"' && charset.back() == u'"')
            charset = charset.sliced(1, charset.size() - 2);
        if (charset == u"utf-8" || charset == u"utf8")
            return {PlaylistEncoding::utf8, 0};
        if (charset == u"latin1" || charset == u"iso-8859-1")
            return {PlaylistEncoding::latin1, 0};
        if (charset == u"windows-1252" || charset == u"cp1252")
            return {PlaylistEncoding::cp1252, 0};
        if (charset == u"utf-16le")
            return {PlaylistEncoding::utf16le, 0};
        if (charset == u"utf-16be" || charset == u"utf-16")
            return {PlaylistEncoding::utf16be, 0};
    }
    return {PlaylistEncoding::utf8OrCp1252, 0};
}

QString decodePlaylistBytes(const QByteArray &bytes, QStringView contentType)
{
    const PlaylistEncoding encoding = playlistEncodingOf(bytes, contentType);
    const QByteArrayView body = QByteArrayView(bytes).sliced(encoding.skip);
    switch (encoding.kind) {
    case PlaylistEncoding::utf16le: return decodeUtf16(body, QStringDecoder::Utf16LE);
    case PlaylistEncoding::utf16be: return decodeUtf16(body, QStringDecoder::Utf16BE);
    case PlaylistEncoding::utf8: return QString::fromUtf8(body);
    case PlaylistEncoding::latin1: return QString::fromLatin1(body);
    case PlaylistEncoding::cp1252: return decodeCp1252(body);
    case PlaylistEncoding::utf8OrCp1252: break;
    }
    return decodeUtf8OrCp1252(body);
}

bool isDrivePath(QStringView text)
{
    const QStringView t = trimView(text);
    return t.size() >= 3 && (isAsciiLower(t[0].unicode()) || isAsciiUpper(t[0].unicode())) && t[1] == u':'
           && (t[2] == u'\\' || t[2] == u'/');
}

std::optional<QUrl> playlistBaseUrl(const QString &location)
{
    const QString t = trimText(location);
    if (t.isEmpty())
        return std::nullopt;
    if (isDrivePath(t))
        return driveFileUrl(t);
    const QUrl url(t, QUrl::TolerantMode);
    if (url.isValid() && !url.scheme().isEmpty())
        return url;
    // A plain path: its entries resolve within its own folder, as for a "file" URL.
    return QUrl::fromLocalFile(QFileInfo(t).absoluteFilePath());
}

QString canonicalUrlText(const QUrl &url)
{
    QUrl out = url;
    const int port = out.port();
    if (port >= 0 && port == defaultPortForScheme(out.scheme()))
        out.setPort(-1);
    return out.toString(QUrl::FullyEncoded);
}

QString resolvePlaylistEntryUrl(QStringView line, const std::optional<QUrl> &base)
{
    const QStringView t = trimView(line);
    if (t.isEmpty())
        return QString();
    if (isAlreadyCanonical(t))
        return t.toString();
    const QString text = t.toString();
    if (isDrivePath(t))
        return canonicalUrlText(driveFileUrl(t));
    if (hasBracketOutsideAuthority(t))
        return text;
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return text;
    if (!url.scheme().isEmpty())
        return canonicalUrlText(url);
    if (base) {
        const QUrl resolved = base->resolved(url);
        if (resolved.isValid())
            return canonicalUrlText(resolved);
    }
    return text;
}

std::optional<QString> detectM3uQualityLabel(QStringView name, QStringView url)
{
    return qualityLabelOf(scanLabelNeedles(FoldedText(name)) | scanUrlLabelNeedles(url));
}

std::optional<QString> detectM3uCodecLabel(QStringView name, QStringView url)
{
    return codecLabelOf(scanLabelNeedles(FoldedText(name)) | scanUrlLabelNeedles(url));
}

std::optional<QString> detectPlainQualityLabel(QStringView label, QStringView url)
{
    return qualityLabelOf(scanLabelNeedles(FoldedText(label)) | scanUrlLabelNeedles(url), false);
}

QString slugifyM3uText(QStringView text, QStringView fallback)
{
    QString out;
    appendSlug(out, text, fallback);
    return out;
}

QString m3uCategoryId(QStringView groupName)
{
    QString out;
    appendCategorySlug(out, groupName, u"uncategorized");
    return out;
}

bool isNetworkStreamUrl(QStringView url) { return isNetworkStreamText(url); }

namespace {

// ---- reading a text in pieces ---------------------------------------------------------------

// A text is read as UTF-8 bytes in pieces on the thread pool; each piece starts right after a
// stream URL line (where no entry waits and no header option is pending), so only the URL count
// and the group in force pass from one piece to the next: both are settled once every piece is
// read, before the channels are built.
constexpr qsizetype kPieceUnits = 256 * 1024;
// Texts smaller than this are parsed at once where they are given.
constexpr qsizetype kInlineUnits = 16 * 1024;

qsizetype lineEndFrom(const char *d, qsizetype i, qsizetype end)
{
    while (i < end) {
        const char c = d[i];
        if (c == '\n' || c == '\r')
            break;
        ++i;
    }
    return i;
}

qsizetype afterLineEnd(const char *d, qsizetype lineEnd, qsizetype end)
{
    if (lineEnd >= end)
        return end;
    if (d[lineEnd] == '\r' && lineEnd + 1 < end && d[lineEnd + 1] == '\n')
        return lineEnd + 2;
    return lineEnd + 1;
}

// A line whose first byte is this is a stream URL line.
inline bool startsUrlLine(uchar first) { return first > ' ' && first < 0x80 && first != '#'; }

// The start of the line after the first URL line that begins after `pos`; `end` when none.
qsizetype pieceBoundary(const char *d, qsizetype pos, qsizetype end)
{
    if (pos <= 0)
        return 0;
    if (pos >= end)
        return end;
    qsizetype i = afterLineEnd(d, lineEndFrom(d, pos, end), end);
    while (i < end) {
        const qsizetype le = lineEndFrom(d, i, end);
        if (le > i && startsUrlLine(uchar(d[i])))
            return afterLineEnd(d, le, end);
        i = afterLineEnd(d, le, end);
    }
    return end;
}

// Whether the first line with content is an M3U header.
bool textHasHeader(Bytes text)
{
    const qsizetype size = qsizetype(text.size());
    for (qsizetype i = 0; i < size;) {
        const qsizetype le = lineEndFrom(text.data(), i, size);
        const Bytes raw = text.substr(size_t(i), size_t(le - i));
        // Not UTF-8: the text is read again as what it is.
        if (!isAsciiBytes(raw) && !isValidUtf8Bytes(raw))
            return false;
        const Bytes line = trimBytes(raw);
        if (!line.empty())
            return loweredPrefixLength(line, QLatin1StringView("#extm3u")) > 0
                   || loweredPrefixLength(line, QLatin1StringView("#extinf")) > 0;
        i = afterLineEnd(text.data(), le, size);
    }
    return false;
}

// The catalogue of UTF-8 bytes; none when `checkUtf8` is set and they are not valid UTF-8.
std::optional<LiveCatalog> parseUtf8(Bytes text, bool checkUtf8, const std::optional<QUrl> &base,
                                     const QString &location, const QString &sourceName, qsizetype pieceUnits)
{
    const qsizetype size = qsizetype(text.size());
    if (pieceUnits <= 0) {
        // A few pieces for each thread that reads them, so that faster cores can take more.
        const qsizetype pieces = (WorkTeam::helperPool().maxThreadCount() + 1) * 4;
        pieceUnits = std::max(kPieceUnits, (size + pieces - 1) / pieces);
    }
    std::vector<qsizetype> bounds{0};
    while (bounds.back() < size) {
        const qsizetype next = pieceBoundary(text.data(), bounds.back() + pieceUnits, size);
        bounds.push_back(std::max(next, bounds.back() + 1));
    }
    if (size == 0)
        bounds.push_back(0);
    const int pieces = int(bounds.size()) - 1;

    bool remote = false;
    if (base) {
        const QString scheme = base->scheme().toLower();
        remote = scheme == u"http" || scheme == u"https";
    }
    PieceStart start;
    start.hasHeader = textHasHeader(text);
    ParserList parsers;
    parsers.reserve(size_t(pieces));
    for (int k = 0; k < pieces; ++k) {
        start.atTextStart = k == 0;
        parsers.push_back(std::make_unique<PieceParser>(base, remote, location, start));
    }
    // The team's helpers are kept from one step of the parse to the next.
    WorkTeam team(WorkTeam::helperPool(), WorkTeam::helperPool().maxThreadCount());
    std::vector<char> valid(size_t(pieces), 1);
    team.forEach(pieces, [&](int k) {
        valid[size_t(k)] =
            parsers[size_t(k)]->read(text.data(), size_t(bounds[size_t(k)]), size_t(bounds[size_t(k) + 1]), checkUtf8)
                ? 1
                : 0;
    });
    if (std::find(valid.begin(), valid.end(), 0) != valid.end()) {
        team.forEach(pieces, [&](int k) { parsers[size_t(k)].reset(); });
        return std::nullopt;
    }
    std::vector<qint64> urlLinesBefore(size_t(pieces), 0);
    std::vector<std::optional<Bytes>> groupAtStart(static_cast<size_t>(pieces));
    for (int k = 1; k < pieces; ++k) {
        const PieceParser &previous = *parsers[size_t(k) - 1];
        urlLinesBefore[size_t(k)] = urlLinesBefore[size_t(k) - 1] + previous.urlLines();
        groupAtStart[size_t(k)] = previous.hadGroupLine() ? previous.lastGroup() : groupAtStart[size_t(k) - 1];
    }
    team.forEach(pieces,
                 [&](int k) { parsers[size_t(k)]->settle(urlLinesBefore[size_t(k)], groupAtStart[size_t(k)]); });
    LiveCatalog catalog = assembleCatalog(team, parsers, location, sourceName);
    // What is left of the pieces is freed on a worker, after the catalogue is handed over.
    releaseOffThread(std::move(parsers));
    return catalog;
}

LiveCatalog parseConverted(const QByteArray &utf8, const std::optional<QUrl> &base, const QString &location,
                           const QString &sourceName, qsizetype pieceUnits)
{
    std::optional<LiveCatalog> catalog =
        parseUtf8(Bytes(utf8.constData(), size_t(utf8.size())), false, base, location, sourceName, pieceUnits);
    return std::move(*catalog);
}

struct ParseOutcome {
    LiveCatalog catalog;
    std::exception_ptr error;
};

// The catalogue travels in an outcome of its own, not in the future's result: a future's
// result store keeps its copy until the last watcher of it is deleted, a turn of the event loop
// later, and if that copy is the last one the whole catalogue is freed on the awaiting thread.
template <typename Fn>
QCoro::Task<LiveCatalog> parseOnWorker(Fn parse)
{
    auto outcome = std::make_shared<ParseOutcome>();
    QFuture<void> running = QtConcurrent::run([parse = std::move(parse), outcome] {
        try {
            outcome->catalog = parse();
        } catch (...) {
            outcome->error = std::current_exception();
        }
    });
    co_await running;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    LiveCatalog catalog = std::move(outcome->catalog);
    co_return catalog;
}

} // namespace

LiveCatalog parseM3uCatalogNow(const QString &text, const std::optional<QUrl> &base, const QString &location,
                               const QString &sourceName, qsizetype pieceUnits)
{
    return parseConverted(text.toUtf8(), base, location, sourceName, pieceUnits);
}

LiveCatalog parseM3uBytesNow(const QByteArray &bytes, QStringView contentType, const std::optional<QUrl> &base,
                             const QString &location, const QString &sourceName, qsizetype pieceUnits)
{
    const PlaylistEncoding encoding = playlistEncodingOf(bytes, contentType);
    const QByteArrayView body = QByteArrayView(bytes).sliced(encoding.skip);
    const Bytes utf8(body.data(), size_t(body.size()));
    switch (encoding.kind) {
    case PlaylistEncoding::utf16le:
    case PlaylistEncoding::utf16be:
        return parseConverted(decodePlaylistBytes(bytes, contentType).toUtf8(), base, location, sourceName, pieceUnits);
    case PlaylistEncoding::latin1:
        return parseConverted(QString::fromLatin1(body).toUtf8(), base, location, sourceName, pieceUnits);
    case PlaylistEncoding::cp1252:
        return parseConverted(decodeCp1252(body).toUtf8(), base, location, sourceName, pieceUnits);
    case PlaylistEncoding::utf8:
    case PlaylistEncoding::utf8OrCp1252: break;
    }
    if (std::optional<LiveCatalog> catalog = parseUtf8(utf8, true, base, location, sourceName, pieceUnits))
        return std::move(*catalog);
    // Not UTF-8 throughout: declared UTF-8 reads malformed bytes as U+FFFD, undeclared bytes are
    // Windows-1252.
    if (encoding.kind == PlaylistEncoding::utf8) {
        // A byte-order mark inside the text stays a character.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString text = decoder.decode(body);
        return parseConverted(text.toUtf8(), base, location, sourceName, pieceUnits);
    }
    return parseConverted(decodeCp1252(body).toUtf8(), base, location, sourceName, pieceUnits);
}

QCoro::Task<LiveCatalog> parseM3uCatalog(QString text, std::optional<QUrl> base, QString location, QString sourceName)
{
    if (text.size() < kInlineUnits)
        co_return parseM3uCatalogNow(text, base, location, sourceName);
    auto parse = [text = std::move(text), base = std::move(base), location = std::move(location),
                  sourceName = std::move(sourceName)] { return parseM3uCatalogNow(text, base, location, sourceName); };
    auto parsing = parseOnWorker(std::move(parse));
    co_return co_await std::move(parsing);
}

QCoro::Task<LiveCatalog> parseM3uCatalogBytes(QByteArray bytes, QString contentType, std::optional<QUrl> base,
                                              QString location, QString sourceName)
{
    if (bytes.size() < kInlineUnits)
        co_return parseM3uBytesNow(bytes, contentType, base, location, sourceName);
    auto parse = [bytes = std::move(bytes), contentType = std::move(contentType), base = std::move(base),
                  location = std::move(location), sourceName = std::move(sourceName)] {
        return parseM3uBytesNow(bytes, contentType, base, location, sourceName);
    };
    auto parsing = parseOnWorker(std::move(parse));
    co_return co_await std::move(parsing);
}

bool hlsMasterNeedsSeparateAudio(QStringView text)
{
    // Per audio group: whether every rendition of it has a playlist of its own. A group with
    // one rendition without URI has its sound in the variant streams.
    QHash<QString, bool> allHaveUri;
    forEachTrimmedLine(text, [&](QStringView line) {
        if (!line.startsWith(u"#EXT-X-MEDIA:"))
            return;
        const HlsAttrList attrs = parseHlsAttributes(line.sliced(13));
        const auto type = hlsAttr(attrs, QLatin1StringView("TYPE"));
        const auto group = hlsAttr(attrs, QLatin1StringView("GROUP-ID"));
        if (!type || *type != u"AUDIO" || !group)
            return;
        const bool hasUri = hlsAttr(attrs, QLatin1StringView("URI")).has_value();
        auto it = allHaveUri.find(withoutQuotes(*group));
        if (it == allHaveUri.end())
            allHaveUri.insert(withoutQuotes(*group), hasUri);
        else
            it.value() = it.value() && hasUri;
    });
    if (allHaveUri.isEmpty())
        return false;
    bool needs = false;
    forEachTrimmedLine(text, [&](QStringView line) {
        if (needs || !line.startsWith(u"#EXT-X-STREAM-INF"))
            return;
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            return;
        const HlsAttrList attrs = parseHlsAttributes(line.sliced(colon + 1));
        if (const auto audio = hlsAttr(attrs, QLatin1StringView("AUDIO")))
            needs = allHaveUri.value(withoutQuotes(*audio), false);
    });
    return needs;
}

QList<LiveStreamVariant> parseHlsMasterVariants(QStringView text, const QUrl &base, const LiveHeaders &headers)
{
    QList<LiveStreamVariant> out;
    std::optional<QStringView> pending;
    const std::optional<QUrl> resolveBase(base);
    // Audio renditions' own playlists: a stream-info line that points at one is audio only.
    QSet<QString> audioUris;
    forEachTrimmedLine(text, [&](QStringView line) {
        if (!line.startsWith(u"#EXT-X-MEDIA:"))
            return;
        const HlsAttrList attrs = parseHlsAttributes(line.sliced(13));
        const auto type = hlsAttr(attrs, QLatin1StringView("TYPE"));
        const auto uri = hlsAttr(attrs, QLatin1StringView("URI"));
        if (type && *type == u"AUDIO" && uri)
            audioUris.insert(resolvePlaylistEntryUrl(withoutQuotes(*uri), resolveBase));
    });
    forEachTrimmedLine(text, [&](QStringView line) {
        if (line.isEmpty())
            return;
        if (line.startsWith(u"#EXT-X-STREAM-INF")) {
            pending = line;
            return;
        }
        if (line.startsWith(u'#') || !pending)
            return;
        const QStringView info = *pending;
        pending.reset();
        const qsizetype colon = info.indexOf(u':');
        const HlsAttrList attrs = colon >= 0 ? parseHlsAttributes(info.sliced(colon + 1)) : HlsAttrList();
        const qsizetype k = out.size();

        std::optional<QString> resolution;
        if (const auto r = hlsAttr(attrs, QLatin1StringView("RESOLUTION")))
            resolution = r->toString();
        std::optional<QString> codecs;
        if (const auto c = hlsAttr(attrs, QLatin1StringView("CODECS")))
            codecs = withoutQuotes(*c);

        QString url = resolvePlaylistEntryUrl(line, resolveBase);
        if ((!resolution && isAudioOnlyCodecs(codecs)) || audioUris.contains(url))
            return; // never a video variant, never the default

        LiveStreamVariant v;
        v.id = QStringLiteral("hls_master_") + QString::number(k);
        v.url = std::move(url);
        const std::optional<qint64> height = resolution ? hlsHeightFromResolution(*resolution) : std::nullopt;
        if (height && *height >= 1) {
            const qint64 h = *height;
            if (h >= 2160)
                v.qualityLabel = QStringLiteral("4K");
            else if (h >= 1440)
                v.qualityLabel = QStringLiteral("1440p");
            else if (h >= 1080)
                v.qualityLabel = QStringLiteral("FHD");
            else if (h >= 720)
                v.qualityLabel = QStringLiteral("HD");
            else if (h >= 480)
                v.qualityLabel = QStringLiteral("SD");
            else
                v.qualityLabel = QString::number(h) + QLatin1Char('p');
        } else if (resolution) {
            const QString trimmed = trimText(*resolution);
            if (!trimmed.isEmpty())
                v.qualityLabel = trimmed;
        }
        if (const auto name = hlsAttr(attrs, QLatin1StringView("NAME")))
            v.label = withoutQuotes(*name);
        else
            v.label = QStringLiteral("Variant ") + QString::number(k + 1);
        v.codecLabel = codecLabelFromCodecs(codecs);
        v.formatHint = LiveStreamFormatHint::hls;
        v.headers = headers;
        v.isDefault = k == 0;
        v.isFallback = false;
        if (const auto bandwidth = hlsAttr(attrs, QLatin1StringView("BANDWIDTH")))
            v.metadata.insert(QStringLiteral("bandwidth"), bandwidth->toString());
        if (resolution && !resolution->isEmpty())
            v.metadata.insert(QStringLiteral("resolution"), *resolution);
        if (codecs && !codecs->isEmpty())
            v.metadata.insert(QStringLiteral("codecs"), *codecs);
        if (const auto audio = audioCodecLabelFromCodecs(codecs))
            v.metadata.insert(QStringLiteral("audioCodec"), *audio);
        out.append(std::move(v));
    });
    return out;
}
