#include "presentation/live_tv/models/live_tv_models.h"

#include "core/utils/text_utils.h"
#include "presentation/live_tv/services/m3u_playlist_parser.h"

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

quint16 XtreamLiveLoadParts::intern(const QString &text)
{
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (texts.at(i) == text)
            return quint16(i);
    }
    // A server that sends thousands of distinct values gets the rest as the empty text.
    if (texts.size() >= 0xFFFF)
        return 0;
    texts.append(text);
    return quint16(texts.size() - 1);
}

void LiveChannel::setStreamVariants(QList<LiveStreamVariant> variants)
{
    m_streamVariants = std::move(variants);
    if (m_xtream) {
        // The variants are explicit from now on; the metadata stays as it was.
        m_metadata = metadata();
        m_xtream.reset();
    }
}

void LiveChannel::setMetadata(LiveMetadata metadata)
{
    if (m_xtream) {
        m_streamVariants = streamVariants();
        m_xtream.reset();
    }
    m_metadata = std::move(metadata);
}

void LiveChannel::setXtreamStream(std::shared_ptr<const XtreamLiveLoadParts> parts,
                                  QList<LiveStreamVariant> directVariants, quint16 containerExtension, int streamType,
                                  bool tvArchive, bool isAdult)
{
    m_xtream = std::move(parts);
    m_streamVariants = std::move(directVariants);
    m_metadata = LiveMetadata();
    m_containerExtension = containerExtension;
    m_streamType = qint16(streamType < 0 ? -1 : streamType);
    m_tvArchive = tvArchive;
    m_isAdult = isAdult;
}

QList<LiveStreamVariant> LiveChannel::xtreamPathVariants() const
{
    const qint64 stream = streamId.value_or(0);
    const QString number = QString::number(stream);
    static const QString autoLabel = QStringLiteral("Auto");
    static const QString tsLabel = QStringLiteral("TS Fallback");
    static const LiveMetadata hlsMetadata{{QStringLiteral("strategy"), QStringLiteral("xtream_path")},
                                          {QStringLiteral("extension"), QStringLiteral("m3u8")}};
    static const LiveMetadata tsMetadata{{QStringLiteral("strategy"), QStringLiteral("xtream_path")},
                                         {QStringLiteral("extension"), QStringLiteral("ts")}};

    const auto pathVariant = [&](QLatin1StringView kind, const QString &extension, const QString &label,
                                 LiveStreamFormatHint hint, const LiveMetadata &metadata) {
        LiveStreamVariant v;
        v.id = QLatin1StringView("xtream_") + number + kind;
        v.url = m_xtream->prefix.url(stream, extension);
        v.label = label;
        v.qualityLabel = detectPlainQualityLabel(name, v.url);
        v.codecLabel = detectM3uCodecLabel(name, v.url);
        v.formatHint = hint;
        v.headers = m_xtream->headers;
        v.metadata = metadata;
        return v;
    };
    static const QString m3u8 = QStringLiteral("m3u8");
    static const QString ts = QStringLiteral("ts");
    LiveStreamVariant hls = pathVariant(QLatin1StringView("_hls"), m3u8, autoLabel, LiveStreamFormatHint::hls, hlsMetadata);
    hls.isDefault = true;
    LiveStreamVariant tsVariant =
        pathVariant(QLatin1StringView("_ts"), ts, tsLabel, LiveStreamFormatHint::other, tsMetadata);
    tsVariant.isFallback = true;
    return {std::move(hls), std::move(tsVariant)};
}

QList<LiveStreamVariant> mergeLiveStreamVariants(const QList<LiveStreamVariant> &list)
{
    QList<LiveStreamVariant> kept;
    kept.reserve(list.size());
    QList<QString> seen;
    seen.reserve(list.size());
    for (const LiveStreamVariant &variant : list) {
        const QString key = trimText(variant.url);
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.append(key);
        const bool shouldBeDefault = kept.isEmpty();
        kept.append(variant.isDefault == shouldBeDefault ? variant : variant.copyWith(shouldBeDefault));
    }
    return kept;
}

QList<LiveStreamVariant> LiveChannel::streamVariants() const
{
    if (!m_xtream)
        return m_streamVariants;
    if (m_streamVariants.isEmpty())
        return xtreamPathVariants();
    return mergeLiveStreamVariants(m_streamVariants + xtreamPathVariants());
}

qsizetype LiveChannel::streamVariantCount() const
{
    if (!m_xtream)
        return m_streamVariants.size();
    if (m_streamVariants.isEmpty())
        return 2;
    return streamVariants().size();
}

LiveMetadata LiveChannel::metadata() const
{
    if (!m_xtream)
        return m_metadata;
    static const QString keyStreamId = QStringLiteral("streamId");
    static const QString keyExtension = QStringLiteral("containerExtension");
    static const QString keyArchive = QStringLiteral("tvArchive");
    static const QString keyAdult = QStringLiteral("isAdult");
    static const QString keyType = QStringLiteral("streamType");
    const QList<QString> &texts = m_xtream->texts;
    LiveMetadata out{
        {keyStreamId, QVariant(streamId.value_or(0))},
        {keyExtension, QVariant(texts.value(m_containerExtension))},
        {keyArchive, QVariant(m_tvArchive)},
        {keyAdult, QVariant(m_isAdult)},
    };
    if (m_streamType >= 0)
        out.insert(keyType, texts.value(m_streamType));
    return out;
}

LiveChannel LiveChannel::copyWith(std::optional<QString> newStreamUrl,
                                  std::optional<QList<LiveStreamVariant>> newStreamVariants) const
{
    LiveChannel out = *this;
    if (newStreamUrl)
        out.streamUrl = *newStreamUrl;
    if (newStreamVariants)
        out.setStreamVariants(*newStreamVariants);
    return out;
}

QList<LiveStreamVariant> LiveChannel::playbackVariants() const
{
    QList<LiveStreamVariant> variants = streamVariants();
    if (!variants.isEmpty())
        return variants;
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
