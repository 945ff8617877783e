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

CompactText LiveTextFolders::text(const QString &text)
{
    // A short folder saves less than its share of a block; a load with many folders keeps
    // only the first ones.
    constexpr qsizetype kMinFolder = 12;
    constexpr size_t kMaxFolders = 32;
    constexpr qsizetype kMaxAsciiTail = 256;
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    if (slash + 1 < kMinFolder)
        return CompactText(text);
    const QStringView folder = QStringView(text).first(slash + 1);
    const QStringView tail = QStringView(text).sliced(slash + 1);
    const Folder *found = nullptr;
    if (m_last < m_folders.size() && QStringView(m_folders[m_last].folder) == folder) {
        found = &m_folders[m_last];
    } else {
        for (size_t i = 0; i < m_folders.size(); ++i) {
            if (QStringView(m_folders[i].folder) == folder) {
                m_last = i;
                found = &m_folders[i];
                break;
            }
        }
        if (!found) {
            if (m_folders.size() >= kMaxFolders)
                return CompactText(text);
            const QString folderText = folder.toString();
            m_folders.push_back(Folder{folderText, CompactText(folderText)});
            m_last = m_folders.size() - 1;
            found = &m_folders.back();
        }
    }
    char ascii[kMaxAsciiTail];
    bool isAscii = tail.size() <= kMaxAsciiTail;
    for (qsizetype i = 0; isAscii && i < tail.size(); ++i) {
        const char16_t c = tail[i].unicode();
        isAscii = c < 0x80;
        ascii[i] = char(c);
    }
    if (isAscii)
        return CompactText::withPrefix(found->shared, std::string_view(ascii, size_t(tail.size())));
    const QByteArray utf8 = tail.toUtf8();
    return CompactText::withPrefix(found->shared, std::string_view(utf8.constData(), size_t(utf8.size())));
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

const QList<LiveStreamVariant> &LiveChannel::explicitVariants() const
{
    static const QList<LiveStreamVariant> none;
    return m_explicit ? m_explicit->variants : none;
}

const LiveMetadata &LiveChannel::explicitMetadata() const
{
    static const LiveMetadata none;
    return m_explicit ? m_explicit->metadata : none;
}

void LiveChannel::materialise()
{
    if (m_derived == Derived::none)
        return;
    auto out = std::make_shared<Explicit>();
    out->variants = streamVariants();
    out->metadata = metadata();
    m_explicit = std::move(out);
    m_xtream.reset();
    m_m3uSource = CompactText();
    m_m3uTvgName = CompactText();
    m_derived = Derived::none;
}

void LiveChannel::setStreamVariants(QList<LiveStreamVariant> variants)
{
    // The metadata stays as it was.
    materialise();
    if (variants.isEmpty() && explicitMetadata().isEmpty()) {
        m_explicit.reset();
        return;
    }
    auto out = std::make_shared<Explicit>();
    out->variants = std::move(variants);
    out->metadata = explicitMetadata();
    m_explicit = std::move(out);
}

void LiveChannel::setMetadata(LiveMetadata metadata)
{
    materialise();
    if (metadata.isEmpty() && explicitVariants().isEmpty()) {
        m_explicit.reset();
        return;
    }
    auto out = std::make_shared<Explicit>();
    out->variants = explicitVariants();
    out->metadata = std::move(metadata);
    m_explicit = std::move(out);
}

void LiveChannel::setXtreamStream(std::shared_ptr<const XtreamLiveLoadParts> parts,
                                  QList<LiveStreamVariant> directVariants, quint16 containerExtension, int streamType,
                                  bool tvArchive, bool isAdult)
{
    m_xtream = std::move(parts);
    m_derived = m_xtream ? Derived::xtream : Derived::none;
    m_m3uSource = CompactText();
    m_m3uTvgName = CompactText();
    if (directVariants.isEmpty()) {
        m_explicit.reset();
    } else {
        auto out = std::make_shared<Explicit>();
        out->variants = std::move(directVariants);
        m_explicit = std::move(out);
    }
    m_containerExtension = containerExtension;
    m_streamType = qint16(streamType < 0 ? -1 : streamType);
    m_tvArchive = tvArchive;
    m_isAdult = isAdult;
}

void LiveChannel::setM3uEntry(CompactText source, qint64 entryNumber, bool hasTvgId, const QString &tvgName,
                              const QString &rawName)
{
    m_explicit.reset();
    m_xtream.reset();
    m_derived = Derived::m3u;
    m_m3uSource = std::move(source);
    m_m3uNumber = entryNumber;
    m_m3uHasTvgId = hasTvgId;
    m_m3uHasRawName = !rawName.isEmpty();
    m_m3uOwnTvgName = hasTvgId && tvgName != rawName;
    m_m3uTvgName = m_m3uOwnTvgName ? CompactText(tvgName) : CompactText();
}

QList<LiveStreamVariant> LiveChannel::xtreamPathVariants() const
{
    const qint64 stream = streamId.value_or(0);
    const QString number = QString::number(stream);
    const QString title = name.toString();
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
        v.qualityLabel = detectPlainQualityLabel(title, v.url);
        v.codecLabel = detectM3uCodecLabel(title, v.url);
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

LiveStreamVariant LiveChannel::m3uAutoVariant() const
{
    static const QString autoLabel = QStringLiteral("Auto");
    const QString title = name.toString();
    LiveStreamVariant v;
    v.id = QLatin1StringView("m3u_") + QString::number(m_m3uNumber) + QLatin1StringView("_auto");
    v.url = streamUrl.toString();
    v.label = autoLabel;
    v.qualityLabel = detectM3uQualityLabel(title, v.url);
    v.codecLabel = detectM3uCodecLabel(title, v.url);
    v.formatHint = inferLiveStreamFormatHint(v.url);
    v.headers = headers;
    v.isDefault = true;
    v.isFallback = false;
    return v;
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
    switch (m_derived) {
    case Derived::none: return explicitVariants();
    case Derived::m3u: return {m3uAutoVariant()};
    case Derived::xtream: break;
    }
    if (explicitVariants().isEmpty())
        return xtreamPathVariants();
    return mergeLiveStreamVariants(explicitVariants() + xtreamPathVariants());
}

qsizetype LiveChannel::streamVariantCount() const
{
    switch (m_derived) {
    case Derived::none: return explicitVariants().size();
    case Derived::m3u: return 1;
    case Derived::xtream: break;
    }
    if (explicitVariants().isEmpty())
        return 2;
    return streamVariants().size();
}

LiveMetadata LiveChannel::metadata() const
{
    if (m_derived == Derived::m3u) {
        static const QString keySource = QStringLiteral("source");
        static const QString keyTvgId = QStringLiteral("tvgId");
        static const QString keyTvgName = QStringLiteral("tvgName");
        static const QString keyRawName = QStringLiteral("rawName");
        const QString guide = epgChannelId.value_or(QString());
        const QString rawName = m_m3uHasRawName ? name.toString() : QString();
        const QString tvgName = !m_m3uHasTvgId ? guide : (m_m3uOwnTvgName ? m_m3uTvgName.toString() : rawName);
        return LiveMetadata{
            {keySource, QVariant(m_m3uSource.toString())},
            {keyTvgId, QVariant(m_m3uHasTvgId ? guide : QString())},
            {keyTvgName, QVariant(tvgName)},
            {keyRawName, QVariant(rawName)},
        };
    }
    if (m_derived == Derived::none)
        return explicitMetadata();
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
    if (newStreamUrl) {
        // A playlist entry's variant is of its own URL: it keeps the one it had.
        if (out.m_derived == Derived::m3u)
            out.materialise();
        out.streamUrl = *newStreamUrl;
    }
    if (newStreamVariants)
        out.setStreamVariants(*newStreamVariants);
    return out;
}

QList<LiveStreamVariant> LiveChannel::playbackVariants() const
{
    QList<LiveStreamVariant> variants = streamVariants();
    if (!variants.isEmpty())
        return variants;
    const QString url = streamUrl.toString();
    LiveStreamVariant v;
    v.id = id.toString() + QStringLiteral("_default");
    v.url = url;
    v.label = QStringLiteral("Auto");
    v.formatHint = inferLiveStreamFormatHint(url);
    v.headers = headers;
    v.isDefault = true;
    v.isFallback = false;
    return {v};
}
