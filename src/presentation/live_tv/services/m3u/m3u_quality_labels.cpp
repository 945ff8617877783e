/*
 * Derives a quality label (8K, 4K, FHD, HD, SD) or a codec label (HEVC, H.264) for a stream from
 * short needles in its name and URL. Each text is scanned once into a bit mask; the masks of the
 * name and of the kept URL parts are OR-ed, and a fixed ladder turns the sum into one label or
 * none. The URL is first cut down to path segments that can describe the stream, so that an
 * account name holding "hd" does not count.
 */
#include "presentation/live_tv/services/m3u_playlist_parser.h"

#include "presentation/live_tv/services/m3u/m3u_text.h"

#include <QVarLengthArray>

namespace m3u_detail {

namespace {

// ---- lower-cased search text ------------------------------------------------------------------

// A text prepared for substring tests of ASCII needles as if it had been lower-cased: ASCII text
// is folded on the fly, anything else is lower-cased once.
struct FoldedText {
    QString storage;
    // For ASCII text this borrows the caller's characters, which must outlive the object;
    // otherwise it points into `storage`.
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

    // Positions count units of the prepared text, whose length can differ from the original
    // (U+0130 lower-cases to two units), so loops must be bounded by view.size().
    [[nodiscard]] char16_t at(qsizetype i) const
    {
        const char16_t c = view[i].unicode();
        return fold ? asciiFold(c) : c;
    }

    // Makes no bounds check: the caller ensures that the needle fits, as `has` does below. The
    // needle must already be lower case, since only the text is folded.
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
    // Set only when "hd" stands alone as a word; nHdAny is set for every "hd", even the one inside
    // "uhd" or "fhd". The "sd" pair works the same way.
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

// At each position only the needles starting with that character are tried, and the scan never
// jumps past a match, so overlapping needles are all found: "uhd" sets nUhd at the "u" and nHdAny
// at the "h", but not nHdWord, because a letter stands before the "h".
unsigned scanLabelNeedles(const FoldedText &t)
{
    unsigned found = 0;
    const qsizetype n = t.view.size();
    // The length test comes first and keeps matchesAt() inside the text.
    auto has = [&](qsizetype p, const char *needle, qsizetype len) {
        return p + len <= n && t.matchesAt(p, QLatin1StringView(needle, len));
    };
    // The ends of the text count as boundaries, and "_" is a word character: "hd-1" holds the word
    // "hd", "hd_1" does not.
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
            // No word test here, so "1080p" and "1080i" count as well.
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
    // Lets an "hd" or "sd" inside a longer word count: "HDTV" gives HD here but nothing under the
    // whole-word rule. "FHD" still gives FHD, because the higher steps are tested first.
    if (!wholeWords) {
        if (found & nHdAny)
            found |= nHdWord;
        if (found & nSdAny)
            found |= nSdWord;
    }
    // The highest quality wins whatever the order in the text, so "HD 4K" gives 4K. Reordering
    // these tests changes the labels.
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

// HEVC wins when needles of both codecs occur.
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
    // The whole segment must match, so "Live" counts and "livestream" does not.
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
    // A dot needs something after it: "123." is not an id.
    if (s[i] != u'.' || i + 1 == s.size())
        return false;
    // A second dot ends the match too, so "123.tar.gz" is not an id.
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
    // The segments are views into `url` and must not outlive its text.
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
    // A kind word counts only when at least two segments follow it to be the user name and
    // password; in "/live/hd" both segments are therefore kept. The first such word decides.
    for (qsizetype k = 0; k + 2 < segments.size(); ++k) {
        if (isXtreamKindSegment(segments[k])) {
            kind = k;
            break;
        }
    }
    // Three segments ending in an id, with no kind word, are taken as user, password and id, so
    // nothing is kept.
    const bool shortForm = kind < 0 && segments.size() == 3 && isStreamIdSegment(segments[2]);
    for (qsizetype k = 0; k < segments.size(); ++k) {
        if (shortForm)
            break;
        // With "/live/u/p/hd/12.ts" the kind is segment 0: "u" and "p" are skipped by position and
        // "12.ts" as an id, which leaves "live" and "hd".
        if (kind >= 0 && k > kind) {
            if (k <= kind + 2 || isStreamIdSegment(segments[k]))
                continue;
        }
        kept.append(segments[k]);
    }
    return kept;
}

// Scanning segment by segment makes each slash a word boundary and keeps a needle from matching
// across one.
unsigned scanUrlLabelNeedles(QStringView url)
{
    unsigned found = 0;
    for (const QStringView segment : labelSegmentsOfUrl(url))
        found |= scanLabelNeedles(FoldedText(segment));
    return found;
}

} // namespace

} // namespace m3u_detail

// Name and URL weigh the same: the name "News HD" with a path segment "1080" gives FHD. An empty
// text adds no bits.
std::optional<QString> detectM3uQualityLabel(QStringView name, QStringView url)
{
    return m3u_detail::qualityLabelOf(m3u_detail::scanLabelNeedles(m3u_detail::FoldedText(name))
                                      | m3u_detail::scanUrlLabelNeedles(url));
}

std::optional<QString> detectM3uCodecLabel(QStringView name, QStringView url)
{
    return m3u_detail::codecLabelOf(m3u_detail::scanLabelNeedles(m3u_detail::FoldedText(name))
                                    | m3u_detail::scanUrlLabelNeedles(url));
}

// Passes false for whole words, which loosens the "hd" and "sd" tests for the URL segments as well
// as for the label.
std::optional<QString> detectPlainQualityLabel(QStringView label, QStringView url)
{
    return m3u_detail::qualityLabelOf(
        m3u_detail::scanLabelNeedles(m3u_detail::FoldedText(label)) | m3u_detail::scanUrlLabelNeedles(url), false);
}
