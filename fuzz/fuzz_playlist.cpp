// The M3U playlist reader: bytes as a server sends them, decoded and parsed into a catalogue,
// read in one piece and in small pieces (both must give the same catalogue).

#include "fuzz_support.h"

#include "presentation/live_tv/services/m3u_playlist_parser.h"

#include <cstdlib>
#include <exception>

namespace {

// The fields a parse decides, as one text.
QString digest(const LiveCatalog &catalog)
{
    QString out;
    for (const LiveCategory &c : catalog.categories)
        out += c.id + u'|' + c.name + u'|' + QString::number(c.channelCount) + u'\n';
    for (const LiveChannel &c : catalog.channels) {
        out += c.id() + u'|' + c.name() + u'|' + c.categoryId() + u'|' + c.streamUrl() + u'|' + c.logo() + u'|'
               + c.epgChannelId().value_or(QStringLiteral("-")) + u'|' + QString::number(c.streamId().value_or(-1));
        for (const auto &header : c.headers())
            out += u'|' + header.first + u'=' + header.second;
        for (const LiveStreamVariant &v : c.streamVariants())
            out += u'|' + v.id + u'|' + v.qualityLabel.value_or(QString()) + u'|' + v.codecLabel.value_or(QString());
        out += u'\n';
    }
    return out;
}

struct Outcome {
    QString digest;
    bool refused = false;
};

Outcome parseIn(const QByteArray &bytes, QStringView type, const std::optional<QUrl> &base, qsizetype pieceUnits)
{
    try {
        return {
            digest(parseM3uBytesNow(bytes, type, base, QStringLiteral("list.m3u"), QStringLiteral("M3U"), pieceUnits)),
            false};
    } catch (const std::exception &) {
        // A text that is not a playlist is refused with an exception: fine.
        return {QString(), true};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureFuzzApplication();
    const QByteArray bytes = fuzzBytes(data, size);
    // The first byte picks how the body was declared, as servers vary.
    static const QStringView kTypes[] = {u"", u"audio/x-mpegurl; charset=utf-8", u"text/plain; charset=iso-8859-1",
                                         u"application/vnd.apple.mpegurl"};
    const QStringView type = kTypes[size > 0 ? data[0] % 4 : 0];
    const bool remote = size > 0 && (data[0] & 4) != 0;
    const std::optional<QUrl> base = remote ? playlistBaseUrl(QStringLiteral("http://pl.example:8080/get.php?type=m3u"))
                                            : playlistBaseUrl(QStringLiteral("/home/user/list.m3u"));
    const qsizetype piece = size > 1 ? 1 + data[1] % 64 : 1;
    const Outcome whole = parseIn(bytes, type, base, bytes.size() + 1);
    const Outcome pieces = parseIn(bytes, type, base, piece);
    if (whole.refused != pieces.refused || whole.digest != pieces.digest)
        std::abort();
    try {
        QCoro::Task<LiveCatalog> parsing =
            parseM3uCatalog(decodePlaylistBytes(bytes, type), base, QStringLiteral("list.m3u"), QStringLiteral("M3U"));
        const LiveCatalog catalog = waitOrThrow(std::move(parsing));
        if (digest(catalog) != whole.digest)
            std::abort();
    } catch (const std::exception &) {
        if (!whole.refused)
            std::abort();
    }
    return 0;
}
