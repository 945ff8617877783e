#include "presentation/live_tv/services/m3u_playlist_parser.h"

#include "core/utils/parsing_utils.h"
#include "core/utils/text_utils.h"
#include "core/utils/url_utils.h"
#include "presentation/live_tv/services/live_tv_errors.h"
#include "platform/system/memory_pages.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>
#include <QVarLengthArray>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <deque>
#include <limits>
#include <exception>
#include <memory>
#include <type_traits>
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

// ---- M3U attributes -------------------------------------------------------------------------

inline bool isM3uKeyChar(char16_t c)
{
    return isAsciiLower(c) || isAsciiUpper(c) || isAsciiDigit(c) || c == u'_' || c == u'-';
}

// The attributes an entry reads. Every key takes part in both passes (a match of any key moves
// the scan on), but only these are kept, so a line with thousands of attributes stays linear.
enum EntryAttr { attrTvgId, attrTvgName, attrTvgLogo, attrGroupTitle, attrName, entryAttrCount };

struct EntryAttrs {
    std::optional<QStringView> values[entryAttrCount];

    [[nodiscard]] const std::optional<QStringView> &operator[](EntryAttr a) const { return values[a]; }
};

// The kept attribute a key names (keys compare ignoring ASCII case), or -1.
int entryAttrOf(QStringView key)
{
    switch (key.size()) {
    case 4: return equalsLowerKey(key, QLatin1StringView("name")) ? attrName : -1;
    case 6: return equalsLowerKey(key, QLatin1StringView("tvg-id")) ? attrTvgId : -1;
    case 8:
        if (equalsLowerKey(key, QLatin1StringView("tvg-name")))
            return attrTvgName;
        return equalsLowerKey(key, QLatin1StringView("tvg-logo")) ? attrTvgLogo : -1;
    case 11: return equalsLowerKey(key, QLatin1StringView("group-title")) ? attrGroupTitle : -1;
    default: return -1;
    }
}

// Quotes in the attribute text of real playlists are not always balanced: a value may hold an
// escaped quote (\") or a stray one, and a quote may be missing. A quote opens a value only
// right after "=" (blanks allowed), and closes it only when it is not escaped and what follows
// ends the value: the end, a blank, a comma or the next key=. Double and single quotes both
// delimit values.
inline bool isQuoteChar(char16_t c) { return c == u'"' || c == u'\''; }

bool closesValue(QStringView text, qsizetype q)
{
    if (q > 0 && text[q - 1] == u'\\')
        return false;
    const qsizetype n = text.size();
    const qsizetype i = q + 1;
    if (i >= n)
        return true;
    const char16_t c = text[i].unicode();
    if (c == u',' || isEcmaSpace(c))
        return true;
    qsizetype j = i;
    while (j < n && isM3uKeyChar(text[j].unicode()))
        ++j;
    if (j == i)
        return false;
    while (j < n && isEcmaSpace(text[j].unicode()))
        ++j;
    return j < n && text[j] == u'=';
}

// Finds closing quotes; remembers where a search found none, since whether a quote closes does
// not depend on where the search began: later searches from there on fail at once.
class QuoteCloser {
public:
    explicit QuoteCloser(QStringView text)
        : m_text(text)
    {}

    [[nodiscard]] qsizetype find(char16_t quote, qsizetype from)
    {
        qsizetype &failedFrom = quote == u'"' ? m_noDoubleFrom : m_noSingleFrom;
        if (from >= failedFrom)
            return -1;
        for (qsizetype q = m_text.indexOf(QChar(quote), from); q >= 0; q = m_text.indexOf(QChar(quote), q + 1)) {
            if (closesValue(m_text, q))
                return q;
        }
        failedFrom = from;
        return -1;
    }

private:
    QStringView m_text;
    qsizetype m_noDoubleFrom = std::numeric_limits<qsizetype>::max();
    qsizetype m_noSingleFrom = std::numeric_limits<qsizetype>::max();
};

// Two passes in the manner of the patterns ([A-Za-z0-9_-]+)\s*=\s*"([^"]*)" and
// ([A-Za-z0-9_-]+)\s*=\s*([^",\s]+), each taking every match from left to right, with the quote
// rule above. A failed match at the start of a key run fails at every later start inside the
// run as well, so the scan skips the run.
// Calls `matchValue(keyStart, keyEnd, valueStart)` for every key run followed by "=" (blanks
// around it allowed); `matchValue` returns where the scan goes on, or -1 when the value does not
// match, in which case the scan skips the key run.
template <typename MatchValue>
void scanM3uKeyValues(QStringView text, MatchValue matchValue)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (!isM3uKeyChar(text[i].unicode())) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && isM3uKeyChar(text[j].unicode()))
            ++j;
        qsizetype k = j;
        while (k < n && isEcmaSpace(text[k].unicode()))
            ++k;
        if (k < n && text[k] == u'=') {
            ++k;
            while (k < n && isEcmaSpace(text[k].unicode()))
                ++k;
            const qsizetype next = matchValue(i, j, k);
            if (next >= 0) {
                i = next;
                continue;
            }
        }
        i = j;
    }
}

// `needName`: the title is empty, so "name" is read when "tvg-name" is missing.
void parseM3uAttributes(QStringView text, EntryAttrs &out, bool needName)
{
    const qsizetype n = text.size();
    QuoteCloser closer(text);
    // Quoted pass.
    scanM3uKeyValues(text, [&](qsizetype keyStart, qsizetype keyEnd, qsizetype k) -> qsizetype {
        if (k >= n || !isQuoteChar(text[k].unicode()))
            return -1;
        const qsizetype close = closer.find(text[k].unicode(), k + 1);
        if (close < 0)
            return -1;
        const int attr = entryAttrOf(text.sliced(keyStart, keyEnd - keyStart));
        if (attr >= 0)
            out.values[attr] = trimView(text.sliced(k + 1, close - k - 1));
        return close + 1;
    });
    // The unquoted pass only fills attributes still missing: when none that is read is, it
    // cannot change what the entry sees.
    bool missing = needName && !out.values[attrName] && !out.values[attrTvgName];
    for (int a = 0; a < attrName; ++a)
        missing = missing || !out.values[a];
    if (!missing)
        return;
    scanM3uKeyValues(text, [&](qsizetype keyStart, qsizetype keyEnd, qsizetype k) -> qsizetype {
        qsizetype v = k;
        while (v < n) {
            const char16_t c = text[v].unicode();
            if (c == u'"' || c == u',' || isEcmaSpace(c))
                break;
            ++v;
        }
        if (v == k)
            return -1;
        const int attr = entryAttrOf(text.sliced(keyStart, keyEnd - keyStart));
        if (attr >= 0 && !out.values[attr])
            out.values[attr] = text.sliced(k, v - k);
        return v;
    });
}

// The comma that ends the attribute text: the first one outside a quoted value (quote rule
// above). When a value's quote never closes, the first comma after that quote.
qsizetype findUnquotedComma(QStringView text)
{
    const qsizetype n = text.size();
    QuoteCloser closer(text);
    char16_t previous = 0; // last character that is not a blank
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u',')
            return i;
        if (isQuoteChar(c) && previous == u'=') {
            const qsizetype close = closer.find(c, i + 1);
            if (close < 0)
                return text.indexOf(u',', i + 1);
            i = close;
            previous = c;
            continue;
        }
        if (!isEcmaSpace(c))
            previous = c;
    }
    return -1;
}

// ---- header options --------------------------------------------------------------------------

// Starts with an ASCII lower-case prefix once lower-cased (the Kelvin sign lower-cases to "k").
bool startsWithLowered(QStringView s, QLatin1StringView prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        char16_t c = s[i].unicode();
        if (c == 0x212A)
            c = u'k';
        if (asciiFold(c) != char16_t(uchar(prefix.data()[i])))
            return false;
    }
    return true;
}

struct HeaderOption {
    QString name;
    QString value;
};

std::optional<HeaderOption> parseInlineHeaderDirective(QStringView line)
{
    const QStringView t = trimView(line);
    if (!t.startsWith(u'#'))
        return std::nullopt;
    QStringView rest;
    if (startsWithLowered(t, QLatin1StringView("#extvlcopt:")))
        rest = t.sliced(11);
    else if (startsWithLowered(t, QLatin1StringView("#kodiprop:")))
        rest = t.sliced(10);
    else
        return std::nullopt;
    const qsizetype eq = rest.indexOf(u'=');
    if (eq < 1)
        return std::nullopt;
    const QString option = trimView(rest.first(eq)).toString().toLower();
    const QStringView value = trimView(rest.sliced(eq + 1));
    if (value.isEmpty())
        return std::nullopt;
    QString header;
    if (option == u"http-user-agent" || option == u"http_user_agent")
        header = QStringLiteral("User-Agent");
    else if (option == u"http-referrer" || option == u"http_referrer" || option == u"http-referer")
        header = QStringLiteral("Referer");
    else if (option == u"http-origin" || option == u"http_origin")
        header = QStringLiteral("Origin");
    else
        return std::nullopt;
    return HeaderOption{header, value.toString()};
}

// ---- URLs ------------------------------------------------------------------------------------

// True when QUrl would write the text back exactly as it is: an ASCII absolute URL with a
// lower-case scheme and host, no user info, no default or padded port, and only characters that
// need no encoding. Most playlist entries are like this, and it saves a full parse per entry.
bool isAlreadyCanonical(QStringView s)
{
    const qsizetype n = s.size();
    if (n == 0 || !isAsciiLower(s[0].unicode()))
        return false;
    qsizetype i = 1;
    while (i < n) {
        const char16_t c = s[i].unicode();
        if (!(isAsciiLower(c) || isAsciiDigit(c) || c == u'+' || c == u'-' || c == u'.'))
            break;
        ++i;
    }
    if (i + 2 >= n || s[i] != u':' || s[i + 1] != u'/' || s[i + 2] != u'/')
        return false;
    const QStringView scheme = s.first(i);
    i += 3;
    const qsizetype hostStart = i;
    qsizetype colon = -1;
    while (i < n) {
        const char16_t c = s[i].unicode();
        if (c == u'/' || c == u'?' || c == u'#')
            break;
        if (c == u':') {
            if (colon >= 0)
                return false;
            colon = i;
        } else if (colon >= 0) {
            if (!isAsciiDigit(c))
                return false;
        } else if (!(isAsciiLower(c) || isAsciiDigit(c) || c == u'-' || c == u'.')) {
            return false;
        }
        ++i;
    }
    const qsizetype hostEnd = colon >= 0 ? colon : i;
    if (hostEnd == hostStart || !(isAsciiLower(s[hostStart].unicode()) || isAsciiDigit(s[hostStart].unicode())))
        return false;
    if (colon >= 0) {
        const QStringView port = s.sliced(colon + 1, i - colon - 1);
        if (port.isEmpty() || port.size() > 5 || port[0] == u'0')
            return false;
        if (port.toInt() == defaultPortForScheme(scheme) || port.toInt() > 65535)
            return false;
    }
    bool inFragment = false;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (isAsciiLower(c) || isAsciiUpper(c) || isAsciiDigit(c))
            continue;
        switch (c) {
        case u'-':
        case u'.':
        case u'_':
        case u'~':
        case u'!':
        case u'$':
        case u'&':
        case u'\'':
        case u'(':
        case u')':
        case u'*':
        case u'+':
        case u',':
        case u';':
        case u'=':
        case u':':
        case u'@':
        case u'/':
        case u'?': continue;
        case u'#':
            if (inFragment)
                return false;
            inFragment = true;
            continue;
        default: return false;
        }
    }
    return true;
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

// A line that can be a stream location in a text without an M3U header: a URL with "//" after
// its scheme, a "file:" URL, an absolute or drive path; no control characters or undecodable
// bytes.
bool isPlausibleEntry(QStringView line)
{
    for (const QChar qc : line) {
        const char16_t c = qc.unicode();
        if ((c < 0x20 && c != u'\t') || c == 0x7F || c == 0xFFFD)
            return false;
    }
    if (line.startsWith(u'/') || isDrivePath(line) || startsWithLowered(line, QLatin1StringView("file:")))
        return true;
    qsizetype i = 0;
    while (
        i < line.size()
        && (isAsciiLower(line[i].unicode()) || isAsciiUpper(line[i].unicode())
            || (i > 0 && (isAsciiDigit(line[i].unicode()) || line[i] == u'+' || line[i] == u'-' || line[i] == u'.'))))
        ++i;
    return i > 0 && line.sliced(i).startsWith(u"://");
}

struct PendingEntry {
    QString name;
    QString rawName;
    // The group: a view of the entry's line, or of `ownedGroup`; empty when none.
    QStringView group;
    QString ownedGroup;
    // The attributes the channel reads, kept from the entry's attribute list; the list itself is
    // dropped where the line was read (for a very long line, on its worker).
    std::optional<QStringView> tvgId;
    std::optional<QStringView> tvgName;
    std::optional<QStringView> tvgLogo;
    LiveHeaders headers;
};

// Sets the group of `entry` to a copy of `group` (an "#EXTGRP:" text), when there is one.
void takeGroup(PendingEntry &entry, const std::optional<QString> &group)
{
    if (!group)
        return;
    entry.ownedGroup = *group;
    entry.group = entry.ownedGroup;
}

struct CategoryInfo {
    QString id;
    QString name;
    QString lowerName;
    // The texts every channel of the category shares.
    CompactText compactId;
    CompactText compactName;
};

// A channel's place in the sort: its category and its lower-cased name, kept in its parser's
// one text of sort names.
struct SortKey {
    int category = 0;
    quint32 offset = 0;
    quint32 size = 0;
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

// Where a parser starts reading: the whole text, or a piece of it that begins right after a
// stream URL line (so no entry is waiting and no header option is pending there).
struct ParseStart {
    bool atTextStart = true;
    // Whether the text's first line is an M3U header; known up front for later pieces.
    bool hasHeader = false;
    // URL lines before the piece.
    qint64 urlCount = 0;
    // The group of the last "#EXTGRP:" line before the piece.
    std::optional<QString> currentGroup;
};

class M3uParser {
public:
    M3uParser(std::optional<QUrl> base, const QString &location, const ParseStart &start)
        : m_base(std::move(base))
        // Every channel of the piece shares this one text.
        , m_location(location)
        , m_sawContent(!start.atTextStart)
        , m_hasHeader(start.hasHeader)
        , m_currentGroup(start.currentGroup)
        , m_urlCount(start.urlCount)
    {
        if (m_base) {
            const QString scheme = m_base->scheme().toLower();
            m_remote = scheme == u"http" || scheme == u"https";
        }
    }

    void handleLine(QStringView line)
    {
        if (line.isEmpty())
            return;
        if (!m_sawContent) {
            m_sawContent = true;
            m_hasHeader = startsWithLowered(line, QLatin1StringView("#extm3u"))
                          || startsWithLowered(line, QLatin1StringView("#extinf"));
        }
        if (line.startsWith(u"#EXT-X-TARGETDURATION") || line.startsWith(u"#EXT-X-STREAM-INF"))
            m_isHls = true;
        if (line.startsWith(u"#EXTINF")) {
            openEntry(line);
            return;
        }
        if (line.startsWith(u"#EXTGRP:")) {
            m_currentGroup = trimView(line.sliced(8)).toString();
            if (m_entry && m_entry->group.isEmpty())
                takeGroup(*m_entry, m_currentGroup);
            return;
        }
        if (line.startsWith(u'#')) {
            if (auto option = parseInlineHeaderDirective(line)) {
                m_pendingHeaders.insert(option->name, option->value);
                if (m_entry)
                    m_entry->headers.insert(option->name, option->value);
            }
            return;
        }
        addChannel(line);
    }

    [[nodiscard]] bool hasHeader() const { return m_hasHeader; }
    [[nodiscard]] bool isHls() const { return m_isHls; }
    // Lines that cannot be stream locations, counted while the text has no M3U header.
    [[nodiscard]] qint64 junkLines() const { return m_junkLines; }
    [[nodiscard]] std::vector<LiveChannel> &channels() { return m_channels; }

    // Room for `count` channels, its pages mapped at once.
    void reserveChannels(std::size_t count)
    {
        m_channels.reserve(count);
        m_keys.reserve(count);
        m_sortNames.reserve(count * 24);
        populatePagesForWriting(m_channels.data(), count * sizeof(LiveChannel));
    }
    [[nodiscard]] const std::vector<SortKey> &keys() const { return m_keys; }
    [[nodiscard]] const char16_t *sortName(const SortKey &key) const { return m_sortNames.data() + key.offset; }
    [[nodiscard]] const std::vector<CategoryInfo> &categories() const { return m_categories; }

private:
    void openEntry(QStringView line)
    {
        QStringView body = line.startsWith(u"#EXTINF:") ? line.sliced(8) : line;
        const qsizetype comma = findUnquotedComma(body);
        const QStringView attrText = comma >= 0 ? body.first(comma) : body;
        QStringView title = comma >= 0 ? trimView(body.sliced(comma + 1)) : QStringView();

        PendingEntry entry;
        EntryAttrs attributes;
        parseM3uAttributes(attrText, attributes, title.isEmpty());
        entry.tvgId = attributes[attrTvgId];
        entry.tvgName = attributes[attrTvgName];
        entry.tvgLogo = attributes[attrTvgLogo];
        if (title.isEmpty()) {
            if (const auto &nameAttr = attributes[attrTvgName] ? attributes[attrTvgName] : attributes[attrName])
                title = trimView(*nameAttr);
        }
        if (title.isEmpty()) {
            static const QString unnamed = QStringLiteral("Unnamed Channel");
            entry.name = unnamed;
        } else {
            entry.name = title.toString();
            entry.rawName = entry.name;
        }
        if (const auto &group = attributes[attrGroupTitle])
            entry.group = trimView(*group);
        if (!m_pendingHeaders.isEmpty()) {
            entry.headers = m_pendingHeaders;
            m_pendingHeaders = LiveHeaders();
        }
        m_entry = std::move(entry);
        if (m_entry->group.isEmpty())
            takeGroup(*m_entry, m_currentGroup);
    }

    int categoryFor(const PendingEntry &entry)
    {
        static const QString uncategorized = QStringLiteral("Uncategorized");
        const QStringView name = entry.group.isEmpty() ? QStringView(uncategorized) : entry.group;
        if (m_lastCategory >= 0 && m_categories[size_t(m_lastCategory)].name == name)
            return m_lastCategory;
        auto it = m_categoryByName.constFind(name);
        if (it != m_categoryByName.constEnd()) {
            m_lastCategory = it.value();
            return m_lastCategory;
        }
        CategoryInfo info;
        if (entry.group.isEmpty())
            info.name = uncategorized;
        else if (entry.group == entry.ownedGroup)
            info.name = entry.ownedGroup;
        else
            info.name = name.toString();
        appendCategorySlug(info.id, name, u"uncategorized");
        info.lowerName = info.name.toLower();
        info.compactId = CompactText(info.id);
        info.compactName = CompactText(info.name);
        m_categories.push_back(std::move(info));
        m_lastCategory = int(m_categories.size() - 1);
        // Keyed by views of the names: their texts stay in place when the vector grows.
        m_categoryByName.insert(QStringView(m_categories.back().name), m_lastCategory);
        return m_lastCategory;
    }

    void addChannel(QStringView line)
    {
        if (!m_hasHeader && !isPlausibleEntry(line))
            ++m_junkLines;
        const QString url = resolvePlaylistEntryUrl(line, m_base);
        const qint64 n = ++m_urlCount;
        // A list from the network names network streams only; a local list may name files.
        if (m_remote && !isNetworkStreamUrl(url)) {
            m_entry.reset();
            m_pendingHeaders = LiveHeaders();
            return;
        }
        if (!m_entry) {
            PendingEntry entry;
            entry.name = QStringLiteral("Channel ") + QString::number(n);
            entry.headers = m_pendingHeaders;
            m_entry = std::move(entry);
            takeGroup(*m_entry, m_currentGroup);
        }
        m_pendingHeaders = LiveHeaders();
        PendingEntry &e = *m_entry;

        const int category = categoryFor(e);
        const CategoryInfo &info = m_categories[size_t(category)];
        char16_t digits[20];
        qsizetype first = std::size(digits);
        for (quint64 v = quint64(n); v != 0 || first == qsizetype(std::size(digits)); v /= 10)
            digits[--first] = char16_t(u'0' + v % 10);
        const QStringView number(digits + first, qsizetype(std::size(digits)) - first);

        const FoldedText foldedName(e.name);

        LiveChannel channel;
        QString id;
        id.reserve(6 + number.size() + e.name.size());
        id.append(QLatin1StringView("m3u:"));
        id.append(number);
        id.append(QLatin1Char(':'));
        appendSlug(id, e.name, u"channel");
        channel.id = id;

        const QStringView tvgIdView = e.tvgId ? trimView(*e.tvgId) : QStringView();
        const QStringView tvgNameView = e.tvgName ? trimView(*e.tvgName) : QStringView();
        const QString tvgId = tvgIdView.toString();
        // The guide name is usually the title itself: share its text.
        const QString tvgName = tvgNameView == e.rawName ? e.rawName : tvgNameView.toString();

        if (!tvgId.isEmpty()) {
            const char16_t first = tvgId.front().unicode();
            if (isAsciiDigit(first) || first == u'+' || first == u'-')
                channel.streamId = parseDecimalInteger(tvgId);
        }
        channel.name = e.name;
        channel.categoryId = info.compactId;
        channel.categoryName = info.compactName;
        if (e.tvgLogo)
            channel.logo = m_folders.text(trimView(*e.tvgLogo).toString());
        channel.streamUrl = m_folders.text(url);
        channel.sourceType = LiveSourceType::m3u;
        if (e.tvgId) {
            if (!tvgId.isEmpty())
                channel.epgChannelId = tvgId;
        } else if (!tvgName.isEmpty()) {
            channel.epgChannelId = tvgName;
        }
        channel.headers = e.headers;
        channel.setM3uEntry(m_location, n, e.tvgId.has_value(), tvgName, e.rawName);

        SortKey key;
        key.category = category;
        key.offset = quint32(m_sortNames.size());
        key.size = quint32(foldedName.view.size());
        for (qsizetype i = 0; i < foldedName.view.size(); ++i)
            m_sortNames.push_back(foldedName.at(i));
        m_channels.push_back(std::move(channel));
        m_keys.push_back(key);
        m_entry.reset();
    }

    std::optional<QUrl> m_base;
    CompactText m_location;
    LiveTextFolders m_folders;
    bool m_remote = false;
    bool m_sawContent = false;
    bool m_hasHeader = false;
    bool m_isHls = false;
    qint64 m_junkLines = 0;
    std::optional<PendingEntry> m_entry;
    LiveHeaders m_pendingHeaders;
    std::optional<QString> m_currentGroup;
    qint64 m_urlCount = 0;

    std::vector<CategoryInfo> m_categories;
    QHash<QStringView, int> m_categoryByName;
    int m_lastCategory = -1;
    // The sort keys view the channels' names: moving a text as the vector grows keeps its
    // characters where they are.
    std::vector<LiveChannel> m_channels;
    std::vector<SortKey> m_keys;
    std::vector<char16_t> m_sortNames;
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
        channel.id = QStringLiteral("m3u:single");
        channel.name = QStringLiteral("Live Stream");
        channel.categoryId = QStringLiteral("playlist");
        channel.categoryName = QStringLiteral("Playlist");
        channel.streamUrl = trimmed;
        channel.sourceType = LiveSourceType::m3u;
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

// The first twelve code units of a name as it compares (lower-cased), packed so that the order
// of the integers is the order of those units; names equal in them are compared in full.
constexpr int kPrefixWords = 3;

struct SortItem {
    quint64 prefix[kPrefixWords] = {};
    quint32 part = 0;
    quint32 index = 0;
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

// The threads that help a parse: with the thread that asks, one fewer than the machine has
// cores, so that a parse on every core still leaves one to the UI thread.
QThreadPool &parseHelpers()
{
    static QThreadPool pool;
    static const bool once = [] {
        pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 2));
        return true;
    }();
    Q_UNUSED(once)
    return pool;
}

// Runs fn(0) ... fn(count - 1) on the parse's helper threads, the calling thread taking part;
// the first exception thrown is rethrown here once all have ended.
template <typename Fn>
void forEachInParallel(int count, Fn fn)
{
    if (count <= 1) {
        if (count == 1)
            fn(0);
        return;
    }
    std::vector<int> indices(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        indices[size_t(i)] = i;
    std::vector<std::exception_ptr> errors(static_cast<size_t>(count));
    QtConcurrent::blockingMap(&parseHelpers(), indices, [&fn, &errors](int &i) {
        try {
            fn(i);
        } catch (...) {
            errors[size_t(i)] = std::current_exception();
        }
    });
    for (const std::exception_ptr &error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
}

using ParserList = std::vector<std::unique_ptr<M3uParser>>;

// The pieces' channels merged in text order, sorted by category then name, and the categories.
LiveCatalog assembleCatalog(ParserList &parts, const QString &location, const QString &sourceName)
{
    bool isHls = false;
    qint64 junk = 0;
    std::size_t total = 0;
    for (const auto &part : parts) {
        isHls = isHls || part->isHls();
        junk += part->junkLines();
        total += part->channels().size();
    }
    // Not a playlist at all: no M3U header and lines that cannot be stream locations (an HTML
    // or JSON error page, random bytes).
    if (!parts.front()->hasHeader() && junk > 0)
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
    std::vector<std::size_t> bucketStart(size_t(ranks) + 1, 0);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        for (const SortKey &key : parts[p]->keys())
            ++bucketStart[size_t(groups[size_t(groupOf[p][size_t(key.category)])].rank) + 1];
    }
    for (std::size_t r = 1; r < bucketStart.size(); ++r)
        bucketStart[r] += bucketStart[r - 1];
    std::vector<SortItem> items(total);
    {
        std::vector<std::size_t> fill(bucketStart.begin(), bucketStart.end() - 1);
        for (std::size_t p = 0; p < parts.size(); ++p) {
            const std::vector<SortKey> &keys = parts[p]->keys();
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const int rank = groups[size_t(groupOf[p][size_t(keys[i].category)])].rank;
                SortItem &item = items[fill[size_t(rank)]++];
                setNamePrefix(item, parts[p]->sortName(keys[i]), keys[i].size);
                item.part = quint32(p);
                item.index = quint32(i);
            }
        }
    }
    const auto less = [&parts](const SortItem &a, const SortItem &b) {
        for (int w = 0; w < kPrefixWords; ++w) {
            if (a.prefix[w] != b.prefix[w])
                return a.prefix[w] < b.prefix[w];
        }
        const SortKey &ka = parts[a.part]->keys()[a.index];
        const SortKey &kb = parts[b.part]->keys()[b.index];
        // In full: a name may hold U+0000, which the packed prefix cannot tell from its end.
        const int c = compareUnits(parts[a.part]->sortName(ka), ka.size, parts[b.part]->sortName(kb), kb.size);
        if (c != 0)
            return c < 0;
        return a.part != b.part ? a.part < b.part : a.index < b.index;
    };
    // Buckets sorted on the pool: runs of small buckets together, a large one a task of its own.
    std::vector<std::pair<int, int>> tasks; // ranks [first, second)
    for (int r = 0; r < ranks; ++r) {
        if (!tasks.empty() && bucketStart[size_t(r) + 1] - bucketStart[size_t(tasks.back().first)] < kSortTaskItems)
            tasks.back().second = r + 1;
        else
            tasks.emplace_back(r, r + 1);
    }
    const auto sortBuckets = [&](int t) {
        for (int r = tasks[size_t(t)].first; r < tasks[size_t(t)].second; ++r)
            std::sort(items.begin() + qsizetype(bucketStart[size_t(r)]),
                      items.begin() + qsizetype(bucketStart[size_t(r) + 1]), less);
    };
    if (total >= kParallelSortItems) {
        forEachInParallel(int(tasks.size()), sortBuckets);
    } else {
        for (int t = 0; t < int(tasks.size()); ++t)
            sortBuckets(t);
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
    std::vector<int> firstSeen;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const SortItem &item = items[i];
        const int slot = slotOf[item.part][size_t(parts[item.part]->keys()[item.index].category)];
        CategoryCount &c = counts[size_t(slot)];
        if (c.count++ == 0)
            firstSeen.push_back(slot);
        c.lastItem = i;
    }
    for (CategoryCount &c : counts) {
        if (c.count > 0) {
            const SortItem &item = items[c.lastItem];
            c.name = parts[item.part]->categories()[size_t(parts[item.part]->keys()[item.index].category)].name;
        }
    }

    LiveCatalog catalog;
    catalog.sourceType = LiveSourceType::m3u;
    catalog.sourceName = sourceName;
    // The channels moved into place in ranges on the pool: reading them is bound by memory.
    catalog.channels.reserve(qsizetype(total));
    populatePagesForWriting(catalog.channels.data(), total * sizeof(LiveChannel));
    catalog.channels.resize(qsizetype(total));
    LiveChannel *out = catalog.channels.data();
    const int moveTasks = total >= kParallelSortItems ? int(std::min<std::size_t>(parts.size() * 2, 16)) : 1;
    forEachInParallel(moveTasks, [&](int t) {
        const std::size_t b = total * std::size_t(t) / std::size_t(moveTasks);
        const std::size_t e = total * std::size_t(t + 1) / std::size_t(moveTasks);
        for (std::size_t i = b; i < e; ++i)
            out[i] = std::move(parts[items[i].part]->channels()[items[i].index]);
    });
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

bool isNetworkStreamUrl(QStringView url)
{
    const qsizetype colon = url.indexOf(u':');
    if (colon <= 0)
        return false;
    const QStringView scheme = url.first(colon);
    static constexpr const char *schemes[] = {"http", "https", "rtmp", "rtmps", "rtsp", "rtp", "udp", "mms"};
    bool known = false;
    for (const char *name : schemes) {
        if (equalsLowerKey(scheme, QLatin1StringView(name))) {
            known = true;
            break;
        }
    }
    if (!known || !url.sliced(colon + 1).startsWith(u"//"))
        return false;
    // The host: between "//" (and any user info) and the port, path, query or fragment.
    const qsizetype authorityStart = colon + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < url.size() && url[authorityEnd] != u'/' && url[authorityEnd] != u'?'
           && url[authorityEnd] != u'#' && url[authorityEnd] != u'\\')
        ++authorityEnd;
    QStringView host = url.sliced(authorityStart, authorityEnd - authorityStart);
    const qsizetype at = host.lastIndexOf(u'@');
    if (at >= 0)
        host = host.sliced(at + 1);
    if (host.startsWith(u'['))
        return host.indexOf(u']') > 1;
    const qsizetype portColon = host.indexOf(u':');
    if (portColon >= 0)
        host = host.first(portColon);
    return !host.isEmpty();
}

namespace {

// ---- reading a text in pieces ---------------------------------------------------------------

// A text is read in pieces on the thread pool; each piece starts right after a stream URL line
// (where no entry waits and no header option is pending), so only the URL count and the current
// group pass from one piece to the next. A piece of bytes is decoded a block at a time into a
// buffer of its own, blocks also ending after URL lines.
constexpr qsizetype kPieceUnits = 1024 * 1024;
constexpr qsizetype kBlockBytes = 32 * 1024;
// Texts smaller than this are parsed at once where they are given.
constexpr qsizetype kInlineUnits = 16 * 1024;

enum class ByteCodec { utf8, latin1, cp1252 };

inline char16_t unitOf(char c) { return char16_t(uchar(c)); }
inline char16_t unitOf(char16_t c) { return c; }

template <typename U>
qsizetype lineEndFrom(const U *d, qsizetype i, qsizetype end)
{
    while (i < end) {
        const char16_t c = unitOf(d[i]);
        if (c == u'\n' || c == u'\r')
            break;
        ++i;
    }
    return i;
}

template <typename U>
qsizetype afterLineEnd(const U *d, qsizetype lineEnd, qsizetype end)
{
    if (lineEnd >= end)
        return end;
    if (unitOf(d[lineEnd]) == u'\r' && lineEnd + 1 < end && unitOf(d[lineEnd + 1]) == u'\n')
        return lineEnd + 2;
    return lineEnd + 1;
}

// A line whose first unit is this is a stream URL line in every text encoding read here.
inline bool startsUrlLine(char16_t first) { return first > u' ' && first < 0x80 && first != u'#'; }

// The start of the line after the first URL line that begins after `pos`; `end` when none.
template <typename U>
qsizetype pieceBoundary(const U *d, qsizetype pos, qsizetype end)
{
    if (pos <= 0)
        return 0;
    if (pos >= end)
        return end;
    qsizetype i = afterLineEnd(d, lineEndFrom(d, pos, end), end);
    while (i < end) {
        const qsizetype le = lineEndFrom(d, i, end);
        if (le > i && startsUrlLine(unitOf(d[i])))
            return afterLineEnd(d, le, end);
        i = afterLineEnd(d, le, end);
    }
    return end;
}

QStringView decodeBytes(const char *d, qsizetype b, qsizetype e, ByteCodec codec, QString &buffer)
{
    const QByteArrayView in(d + b, e - b);
    switch (codec) {
    case ByteCodec::utf8: {
        // A byte-order mark inside the text stays a character, as in a decode of the whole.
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        buffer.resize(decoder.requiredSpace(in.size()));
        const QChar *out = decoder.appendToBuffer(buffer.data(), in);
        return QStringView(buffer.constData(), out - buffer.constData());
    }
    case ByteCodec::latin1:
    case ByteCodec::cp1252: {
        buffer.resize(in.size());
        char16_t *dst = reinterpret_cast<char16_t *>(buffer.data());
        const bool cp1252 = codec == ByteCodec::cp1252;
        for (qsizetype i = 0; i < in.size(); ++i) {
            const uchar c = uchar(in[i]);
            dst[i] = (cp1252 && c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : char16_t(c);
        }
        return QStringView(buffer.constData(), in.size());
    }
    }
    return {};
}

template <typename Fn>
void forEachLine(QStringView text, Fn &&fn)
{
    const QChar *data = text.constData();
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype end = lineEndFrom(reinterpret_cast<const char16_t *>(data), pos, n);
        fn(trimView(QStringView(data + pos, end - pos)));
        pos = afterLineEnd(reinterpret_cast<const char16_t *>(data), end, n);
    }
}

// A text as units: UTF-16, or bytes in an encoding that keeps ASCII as it is.
template <typename U>
struct RawText {
    const U *data = nullptr;
    qsizetype size = 0;

    // The trimmed text of [b, e), decoded into `buffer` where needed.
    QStringView decode(qsizetype b, qsizetype e, ByteCodec codec, QString &buffer) const
    {
        if constexpr (std::is_same_v<U, char>)
            return decodeBytes(data, b, e, codec, buffer);
        else
            return QStringView(data + b, e - b);
    }
};

// What a piece tells the pieces after it.
struct PieceScan {
    qint64 urlLines = 0;
    // The last "#EXTGRP:" line, as a span of units; begin -1 when none.
    qsizetype groupBegin = -1;
    qsizetype groupEnd = -1;
    // Lines whose first unit after ASCII blanks is not ASCII: classified once the encoding is
    // known (a Unicode blank may open them).
    std::vector<std::pair<qsizetype, qsizetype>> otherLines;
    bool validUtf8 = true;
};

inline bool isAsciiBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

template <typename U>
void scanPiece(const RawText<U> &raw, qsizetype b, qsizetype e, PieceScan &scan)
{
    const U *d = raw.data;
    for (qsizetype i = b; i < e;) {
        const qsizetype le = lineEndFrom(d, i, e);
        qsizetype j = i;
        while (j < le && isAsciiBlank(unitOf(d[j])))
            ++j;
        if (j < le) {
            const char16_t first = unitOf(d[j]);
            if (first >= 0x80) {
                scan.otherLines.emplace_back(i, le);
            } else if (first == u'#') {
                static constexpr char16_t kGroup[] = u"#EXTGRP:";
                bool group = le - j >= 8;
                for (qsizetype k = 0; group && k < 8; ++k)
                    group = unitOf(d[j + k]) == kGroup[k];
                if (group) {
                    scan.groupBegin = i;
                    scan.groupEnd = le;
                }
            } else {
                ++scan.urlLines;
            }
        }
        i = afterLineEnd(d, le, e);
    }
}

template <typename U>
void classifyOtherLines(const RawText<U> &raw, ByteCodec codec, PieceScan &scan)
{
    QString buffer;
    for (const auto &[b, e] : scan.otherLines) {
        const QStringView line = trimView(raw.decode(b, e, codec, buffer));
        if (line.isEmpty())
            continue;
        if (!line.startsWith(u'#'))
            ++scan.urlLines;
        else if (line.startsWith(u"#EXTGRP:") && b > scan.groupBegin) {
            scan.groupBegin = b;
            scan.groupEnd = e;
        }
    }
}

template <typename U>
std::optional<QString> groupOfLine(const RawText<U> &raw, ByteCodec codec, qsizetype b, qsizetype e)
{
    QString buffer;
    const QStringView line = trimView(raw.decode(b, e, codec, buffer));
    return trimView(line.sliced(8)).toString();
}

// Whether the first line with content is an M3U header.
template <typename U>
bool textHasHeader(const RawText<U> &raw, ByteCodec codec)
{
    QString buffer;
    for (qsizetype i = 0; i < raw.size;) {
        const qsizetype le = lineEndFrom(raw.data, i, raw.size);
        const QStringView line = trimView(raw.decode(i, le, codec, buffer));
        if (!line.isEmpty())
            return startsWithLowered(line, QLatin1StringView("#extm3u"))
                   || startsWithLowered(line, QLatin1StringView("#extinf"));
        i = afterLineEnd(raw.data, le, raw.size);
    }
    return false;
}

template <typename U>
void parsePiece(const RawText<U> &raw, qsizetype b, qsizetype e, ByteCodec codec, M3uParser &parser)
{
    const auto handle = [&parser](QStringView line) { parser.handleLine(line); };
    if constexpr (!std::is_same_v<U, char>) {
        QString unused;
        forEachLine(raw.decode(b, e, codec, unused), handle);
    } else {
        QString buffer;
        for (qsizetype block = b; block < e;) {
            const qsizetype blockEnd = pieceBoundary(raw.data, std::min(block + kBlockBytes, e), e);
            forEachLine(raw.decode(block, blockEnd, codec, buffer), handle);
            block = blockEnd;
        }
    }
}

// `codec` is where the bytes' encoding is known; none for bytes that are UTF-8 when valid and
// Windows-1252 otherwise.
template <typename U>
LiveCatalog parseRawText(const RawText<U> &raw, std::optional<ByteCodec> codec, const std::optional<QUrl> &base,
                         const QString &location, const QString &sourceName, qsizetype pieceUnits)
{
    if (pieceUnits <= 0) {
        // No more pieces than there are threads to read them.
        const qsizetype threads = parseHelpers().maxThreadCount() + 1;
        pieceUnits = std::max(kPieceUnits, (raw.size + threads - 1) / threads);
    }
    std::vector<qsizetype> bounds{0};
    while (bounds.back() < raw.size) {
        const qsizetype next = pieceBoundary(raw.data, bounds.back() + pieceUnits, raw.size);
        bounds.push_back(std::max(next, bounds.back() + 1));
    }
    if (raw.size == 0)
        bounds.push_back(0);
    const int pieces = int(bounds.size()) - 1;

    std::vector<PieceScan> scans(static_cast<size_t>(pieces));
    const bool openCodec = !codec.has_value();
    forEachInParallel(pieces, [&](int k) {
        PieceScan &scan = scans[size_t(k)];
        if constexpr (std::is_same_v<U, char>) {
            if (openCodec)
                scan.validUtf8 = QByteArrayView(raw.data + bounds[size_t(k)], bounds[size_t(k) + 1] - bounds[size_t(k)])
                                     .isValidUtf8();
        }
        scanPiece(raw, bounds[size_t(k)], bounds[size_t(k) + 1], scan);
    });
    if (openCodec) {
        bool valid = true;
        for (const PieceScan &scan : scans)
            valid = valid && scan.validUtf8;
        codec = valid ? ByteCodec::utf8 : ByteCodec::cp1252;
    }

    ParseStart start;
    start.hasHeader = textHasHeader(raw, *codec);
    ParserList parsers;
    parsers.reserve(size_t(pieces));
    for (int k = 0; k < pieces; ++k) {
        start.atTextStart = k == 0;
        parsers.push_back(std::make_unique<M3uParser>(base, location, start));
        PieceScan &scan = scans[size_t(k)];
        classifyOtherLines(raw, *codec, scan);
        start.urlCount += scan.urlLines;
        if (scan.groupBegin >= 0)
            start.currentGroup = groupOfLine(raw, *codec, scan.groupBegin, scan.groupEnd);
    }
    // Each piece has at most one channel per URL line.
    forEachInParallel(pieces, [&](int k) {
        parsers[size_t(k)]->reserveChannels(std::size_t(scans[size_t(k)].urlLines));
        parsePiece(raw, bounds[size_t(k)], bounds[size_t(k) + 1], *codec, *parsers[size_t(k)]);
    });
    LiveCatalog catalog = assembleCatalog(parsers, location, sourceName);
    // What is left of the pieces is freed here, with the rest of the parse.
    forEachInParallel(pieces, [&](int k) { parsers[size_t(k)].reset(); });
    return catalog;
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
    const RawText<char16_t> raw{reinterpret_cast<const char16_t *>(text.utf16()), text.size()};
    return parseRawText(raw, ByteCodec::utf8, base, location, sourceName, pieceUnits);
}

LiveCatalog parseM3uBytesNow(const QByteArray &bytes, QStringView contentType, const std::optional<QUrl> &base,
                             const QString &location, const QString &sourceName, qsizetype pieceUnits)
{
    const PlaylistEncoding encoding = playlistEncodingOf(bytes, contentType);
    std::optional<ByteCodec> codec;
    switch (encoding.kind) {
    case PlaylistEncoding::utf16le:
    case PlaylistEncoding::utf16be:
        return parseM3uCatalogNow(decodePlaylistBytes(bytes, contentType), base, location, sourceName, pieceUnits);
    case PlaylistEncoding::utf8: codec = ByteCodec::utf8; break;
    case PlaylistEncoding::latin1: codec = ByteCodec::latin1; break;
    case PlaylistEncoding::cp1252: codec = ByteCodec::cp1252; break;
    case PlaylistEncoding::utf8OrCp1252: break;
    }
    const RawText<char> raw{bytes.constData() + encoding.skip, bytes.size() - encoding.skip};
    return parseRawText(raw, codec, base, location, sourceName, pieceUnits);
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
