// The HLS master playlist reader: renditions and the separate-audio rule.

#include "fuzz_support.h"

#include "presentation/live_tv/services/m3u_playlist_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureFuzzApplication();
    const QString text = fuzzText(data, size);
    const QList<LiveStreamVariant> variants =
        parseHlsMasterVariants(text, QUrl(QStringLiteral("http://cdn.example/live/master.m3u8")), LiveHeaders{});
    (void)variants;
    (void)hlsMasterNeedsSeparateAudio(text);
    return 0;
}
