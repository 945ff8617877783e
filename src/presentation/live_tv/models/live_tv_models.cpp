#include "presentation/live_tv/models/live_tv_models.h"

#include <string>

namespace {

inline char16_t foldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

enum FormatNeedle : unsigned { fM3u8 = 1, fMpd = 2, fIsm = 4, fManifest = 8, fOther = 16 };

// One pass over a lower-case (or ASCII, folded here) text for every needle at once.
unsigned scanFormatNeedles(QStringView text)
{
    unsigned found = 0;
    const qsizetype n = text.size();
    auto has = [&](qsizetype p, const char *needle) {
        const qsizetype len = qsizetype(std::char_traits<char>::length(needle));
        if (p + len > n)
            return false;
        for (qsizetype k = 0; k < len; ++k) {
            if (foldAscii(text[p + k].unicode()) != char16_t(uchar(needle[k])))
                return false;
        }
        return true;
    };
    for (qsizetype p = 0; p < n; ++p) {
        const char16_t c = foldAscii(text[p].unicode());
        if (c == u'.') {
            if (has(p, ".m3u8"))
                found |= fM3u8;
            else if (has(p, ".mpd"))
                found |= fMpd;
            else if (has(p, ".ism"))
                found |= fIsm;
            else if (has(p, ".ts") || has(p, ".mp4") || has(p, ".mkv") || has(p, ".mov"))
                found |= fOther;
        } else if (c == u'm' && has(p, "manifest")) {
            found |= fManifest;
        }
    }
    return found;
}

} // namespace

LiveStreamFormatHint inferLiveStreamFormatHint(QStringView url)
{
    // ASCII text is folded on the fly; other text is lower-cased first so that letters outside
    // ASCII whose lower case is ASCII (the Kelvin sign) still count.
    QString lowered;
    if (!isAscii(url)) {
        lowered = url.toString().toLower();
        url = lowered;
    }
    const unsigned found = scanFormatNeedles(url);
    if (found & fM3u8)
        return LiveStreamFormatHint::hls;
    if (found & fMpd)
        return LiveStreamFormatHint::dash;
    if (found & (fIsm | fManifest))
        return LiveStreamFormatHint::ss;
    if (found & fOther)
        return LiveStreamFormatHint::other;
    return LiveStreamFormatHint::unknown;
}

QString liveStreamFormatHintName(LiveStreamFormatHint hint)
{
    switch (hint) {
    case LiveStreamFormatHint::hls: return QStringLiteral("hls");
    case LiveStreamFormatHint::dash: return QStringLiteral("dash");
    case LiveStreamFormatHint::ss: return QStringLiteral("ss");
    case LiveStreamFormatHint::other: return QStringLiteral("other");
    case LiveStreamFormatHint::unknown: break;
    }
    return QStringLiteral("unknown");
}

LiveChannel LiveChannel::copyWith(std::optional<QString> newStreamUrl,
                                  std::optional<QList<LiveStreamVariant>> newStreamVariants) const
{
    LiveChannel out = *this;
    if (newStreamUrl)
        out.streamUrl = *newStreamUrl;
    if (newStreamVariants)
        out.streamVariants = *newStreamVariants;
    return out;
}

QList<LiveStreamVariant> LiveChannel::playbackVariants() const
{
    if (!streamVariants.isEmpty())
        return streamVariants;
    LiveStreamVariant v;
    v.id = id + QStringLiteral("_default");
    v.url = streamUrl;
    v.label = QStringLiteral("Auto");
    v.formatHint = inferLiveStreamFormatHint(streamUrl);
    v.headers = headers;
    v.isDefault = true;
    v.isFallback = false;
    return {v};
}
