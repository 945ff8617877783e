/*
 * Turns the text of an HLS master playlist into a list of stream variants, and separately answers
 * whether playing it needs an audio playlist next to the video one. Both entry points walk the
 * text twice with the same line walker: the first pass gathers the audio renditions and the second
 * reads the stream-info lines, so the two kinds of tag may come in either order. Attribute lists
 * are cut into views of the caller's text and copied to strings where a result keeps them. No
 * state outlives a call.
 */
#include "presentation/live_tv/services/m3u_playlist_parser.h"

#include "core/utils/text_utils.h"
#include "presentation/live_tv/services/m3u/m3u_text.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>

namespace m3u_detail {

namespace {

// The dash belongs to a key, so AVERAGE-BANDWIDTH is read as one key and is not mistaken for
// BANDWIDTH.
inline bool isHlsKeyChar(char16_t c) { return isAsciiUpper(c) || isAsciiDigit(c) || c == u'-'; }

// Both views point into the text that was parsed, so an attribute must not outlive it.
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
    // Below this count a linear search is used and the index stays empty; an empty index is also
    // how the code below tells the two modes apart.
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
            // A value whose quote never closes falls through to the unquoted rule, so its opening
            // quote stays in it and it ends at the next comma.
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
                // An empty value leaves end at -1, so for "A=,B=1" no A is stored and the scan
                // goes on to B.
                if (e > v)
                    end = e;
            }
            if (end > 0) {
                const QStringView key = trimView(text.sliced(i, j - i));
                const QStringView value = trimView(text.sliced(v, end - v));
                if (!key.isEmpty() && !value.isEmpty()) {
                    HlsAttr *existing = nullptr;
                    // The index holds positions, not pointers, because appending may move the
                    // array. Entries are never removed or reordered, so a position stays right.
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
                        // A repeated key keeps its first place but takes the last value:
                        // "A=1,B=2,A=3" gives A=3, B=2.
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
                // Going on behind the value keeps text inside quotes from being read as keys:
                // NAME="X=1",B=2 gives NAME and B, but no X.
                i = end;
                continue;
            }
        }
        // The whole run is skipped, since a later start inside it would meet the same character
        // after it and fail too.
        i = j;
    }
    return out;
}

// The key must match exactly, case included. The view returned still has its quotes, so callers
// pass quoted strings through withoutQuotes.
std::optional<QStringView> hlsAttr(const HlsAttrList &attrs, QLatin1StringView upperKey)
{
    for (const HlsAttr &a : attrs) {
        if (a.key == upperKey)
            return a.value;
    }
    return std::nullopt;
}

// Removes quotes anywhere in the text, not just the outer pair, and returns a copy that no longer
// depends on the playlist text.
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
        // The cap at 2^40 is applied after each digit, so the next multiplication by ten cannot
        // overflow however long the number is.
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
            // Taking the smaller side treats portrait and landscape alike: 1920x1080 and 1080x1920
            // both give 1080.
            if (m > k)
                return std::min(readNumber(i, j), readNumber(k, m));
        }
        i = j;
    }
    return std::nullopt;
}

// Video codecs are tried in a fixed order, whatever their order in the list, so a value naming
// both hvc1 and avc1 is labelled HEVC. A value that matches none is returned whole as its own
// label.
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

// The first match in this order wins, so "mp4a.40.2,ec-3" gives AAC. An unknown codec gives no
// label here, unlike the video case.
std::optional<QString> audioCodecLabelFromCodecs(const std::optional<QString> &codecs)
{
    if (!codecs || trimText(*codecs).isEmpty())
        return std::nullopt;
    const QString lower = codecs->toLower();
    if (lower.contains(u"mp4a"))
        return QStringLiteral("AAC");
    // Has to come before the AC3 test, because "eac3" contains "ac3".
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
    // Still false for a blank value or one of bare commas, so a stream without usable codec
    // information is not taken for audio.
    return any;
}

// Lines may end in LF, CR or CRLF. Empty lines are passed on too, and a return inside the callback
// ends just that line, not the walk.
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
        // CRLF is consumed as one ending; otherwise it would produce an extra empty line.
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n')
            pos = end + 2;
        else
            pos = end + 1;
    }
}

} // namespace

} // namespace m3u_detail

// True as soon as one variant names an audio group whose renditions all have a URI.
bool hlsMasterNeedsSeparateAudio(QStringView text)
{
    // Per audio group: whether every rendition of it has a playlist of its own. A group with
    // one rendition without URI has its sound in the variant streams.
    QHash<QString, bool> allHaveUri;
    m3u_detail::forEachTrimmedLine(text, [&](QStringView line) {
        if (!line.startsWith(u"#EXT-X-MEDIA:"))
            return;
        // 13 is the length of "#EXT-X-MEDIA:".
        const m3u_detail::HlsAttrList attrs = m3u_detail::parseHlsAttributes(line.sliced(13));
        const auto type = m3u_detail::hlsAttr(attrs, QLatin1StringView("TYPE"));
        const auto group = m3u_detail::hlsAttr(attrs, QLatin1StringView("GROUP-ID"));
        if (!type || *type != u"AUDIO" || !group)
            return;
        const bool hasUri = m3u_detail::hlsAttr(attrs, QLatin1StringView("URI")).has_value();
        // Results are combined with "and": renditions with, without and again with a URI give
        // true, false, false, so one lacking it settles the group.
        auto it = allHaveUri.find(m3u_detail::withoutQuotes(*group));
        if (it == allHaveUri.end())
            allHaveUri.insert(m3u_detail::withoutQuotes(*group), hasUri);
        else
            it.value() = it.value() && hasUri;
    });
    if (allHaveUri.isEmpty())
        return false;
    bool needs = false;
    m3u_detail::forEachTrimmedLine(text, [&](QStringView line) {
        // The walk cannot be stopped early, so this keeps a later variant from overwriting a true
        // result.
        if (needs || !line.startsWith(u"#EXT-X-STREAM-INF"))
            return;
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            return;
        const m3u_detail::HlsAttrList attrs = m3u_detail::parseHlsAttributes(line.sliced(colon + 1));
        // A group that no media line declares counts as not needing separate audio.
        if (const auto audio = m3u_detail::hlsAttr(attrs, QLatin1StringView("AUDIO")))
            needs = allHaveUri.value(m3u_detail::withoutQuotes(*audio), false);
    });
    return needs;
}

// Pairs each stream-info line with the next line that is neither empty nor a tag. Variants keep
// playlist order, and text without such pairs gives an empty list.
QList<LiveStreamVariant> parseHlsMasterVariants(QStringView text, const QUrl &base, const LiveHeaders &headers)
{
    QList<LiveStreamVariant> out;
    std::optional<QStringView> pending;
    const std::optional<QUrl> resolveBase(base);
    // Audio renditions' own playlists: a stream-info line that points at one is audio only.
    QSet<QString> audioUris;
    m3u_detail::forEachTrimmedLine(text, [&](QStringView line) {
        if (!line.startsWith(u"#EXT-X-MEDIA:"))
            return;
        const m3u_detail::HlsAttrList attrs = m3u_detail::parseHlsAttributes(line.sliced(13));
        const auto type = m3u_detail::hlsAttr(attrs, QLatin1StringView("TYPE"));
        const auto uri = m3u_detail::hlsAttr(attrs, QLatin1StringView("URI"));
        if (type && *type == u"AUDIO" && uri)
            audioUris.insert(resolvePlaylistEntryUrl(m3u_detail::withoutQuotes(*uri), resolveBase));
    });
    m3u_detail::forEachTrimmedLine(text, [&](QStringView line) {
        if (line.isEmpty())
            return;
        if (line.startsWith(u"#EXT-X-STREAM-INF")) {
            // A second stream-info line before any address replaces the first, which then yields
            // no variant.
            pending = line;
            return;
        }
        // Other tags and comments between a stream-info line and its address are passed over
        // without losing the pending line. An address with nothing pending is ignored.
        if (line.startsWith(u'#') || !pending)
            return;
        const QStringView info = *pending;
        // Cleared before anything can return, so attributes never carry over to a second address.
        pending.reset();
        const qsizetype colon = info.indexOf(u':');
        const m3u_detail::HlsAttrList attrs =
            colon >= 0 ? m3u_detail::parseHlsAttributes(info.sliced(colon + 1)) : m3u_detail::HlsAttrList();
        // Counts the variants kept so far, so a skipped audio stream leaves no gap in the ids and
        // cannot take the default from the first one kept.
        const qsizetype k = out.size();

        std::optional<QString> resolution;
        if (const auto r = m3u_detail::hlsAttr(attrs, QLatin1StringView("RESOLUTION")))
            resolution = r->toString();
        std::optional<QString> codecs;
        if (const auto c = m3u_detail::hlsAttr(attrs, QLatin1StringView("CODECS")))
            codecs = m3u_detail::withoutQuotes(*c);

        QString url = resolvePlaylistEntryUrl(line, resolveBase);
        // A resolution outweighs audio-only codecs, but not a match with a rendition's address.
        // Both addresses go through the same resolver, so a relative and an absolute spelling can
        // be compared.
        if ((!resolution && m3u_detail::isAudioOnlyCodecs(codecs)) || audioUris.contains(url))
            return; // never a video variant, never the default

        LiveStreamVariant v;
        v.id = QStringLiteral("hls_master_") + QString::number(k);
        v.url = std::move(url);
        const std::optional<qint64> height =
            resolution ? m3u_detail::hlsHeightFromResolution(*resolution) : std::nullopt;
        // Limits are lower bounds: 1920x800 has height 800 and becomes HD, while 640x360 falls
        // below them all and becomes "360p".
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
            // Reached when no size can be read or a side is zero, as in "0x0"; the text itself
            // then serves as the label.
            const QString trimmed = trimText(*resolution);
            if (!trimmed.isEmpty())
                v.qualityLabel = trimmed;
        }
        if (const auto name = m3u_detail::hlsAttr(attrs, QLatin1StringView("NAME")))
            v.label = m3u_detail::withoutQuotes(*name);
        else
            v.label = QStringLiteral("Variant ") + QString::number(k + 1);
        v.codecLabel = m3u_detail::codecLabelFromCodecs(codecs);
        v.formatHint = LiveStreamFormatHint::hls;
        v.headers = headers;
        v.isDefault = k == 0;
        v.isFallback = false;
        if (const auto bandwidth = m3u_detail::hlsAttr(attrs, QLatin1StringView("BANDWIDTH")))
            v.metadata.insert(QStringLiteral("bandwidth"), bandwidth->toString());
        if (resolution && !resolution->isEmpty())
            v.metadata.insert(QStringLiteral("resolution"), *resolution);
        if (codecs && !codecs->isEmpty())
            v.metadata.insert(QStringLiteral("codecs"), *codecs);
        // The same codec list feeds both labels: "avc1.4d401f,mp4a.40.2" gives H.264 above and AAC
        // here.
        if (const auto audio = m3u_detail::audioCodecLabelFromCodecs(codecs))
            v.metadata.insert(QStringLiteral("audioCodec"), *audio);
        out.append(std::move(v));
    });
    return out;
}
