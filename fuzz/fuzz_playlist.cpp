// The M3U playlist reader: bytes as a server sends them, decoded and parsed into a catalogue.

#include "fuzz_support.h"

#include "presentation/live_tv/services/m3u_playlist_parser.h"

#include <QCoroTask>

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureFuzzApplication();
    const QByteArray bytes = fuzzBytes(data, size);
    // The first byte picks how the body was declared, as servers vary.
    static const QStringView kTypes[] = {u"", u"audio/x-mpegurl; charset=utf-8", u"text/plain; charset=iso-8859-1",
                                         u"application/vnd.apple.mpegurl"};
    const QStringView type = kTypes[size > 0 ? data[0] % 4 : 0];
    const QString text = decodePlaylistBytes(bytes, type);
    const bool remote = size > 0 && (data[0] & 4) != 0;
    const std::optional<QUrl> base = remote ? playlistBaseUrl(QStringLiteral("http://pl.example:8080/get.php?type=m3u"))
                                            : playlistBaseUrl(QStringLiteral("/home/user/list.m3u"));
    try {
        QCoro::Task<LiveCatalog> parsing =
            parseM3uCatalog(text, base, QStringLiteral("list.m3u"), QStringLiteral("M3U"));
        const LiveCatalog catalog = QCoro::waitFor(parsing);
        (void)catalog;
    } catch (const std::exception &) {
        // A text that is not a playlist is refused with an exception: fine.
    }
    return 0;
}
