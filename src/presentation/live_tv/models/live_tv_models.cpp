#include "presentation/live_tv/models/live_tv_models.h"

namespace {

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

LiveStreamFormatHint classifyLowered(QStringView lowered, Qt::CaseSensitivity cs)
{
    if (lowered.contains(u".m3u8", cs))
        return LiveStreamFormatHint::hls;
    if (lowered.contains(u".mpd", cs))
        return LiveStreamFormatHint::dash;
    if (lowered.contains(u".ism", cs) || lowered.contains(u"manifest", cs))
        return LiveStreamFormatHint::ss;
    if (lowered.contains(u".ts", cs) || lowered.contains(u".mp4", cs) || lowered.contains(u".mkv", cs)
        || lowered.contains(u".mov", cs))
        return LiveStreamFormatHint::other;
    return LiveStreamFormatHint::unknown;
}

} // namespace

LiveStreamFormatHint inferLiveStreamFormatHint(QStringView url)
{
    // ASCII text compares without a lower-cased copy; other text is lower-cased first so that
    // letters outside ASCII whose lower case is ASCII (the Kelvin sign) still count.
    if (isAscii(url))
        return classifyLowered(url, Qt::CaseInsensitive);
    const QString lowered = url.toString().toLower();
    return classifyLowered(lowered, Qt::CaseSensitive);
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
