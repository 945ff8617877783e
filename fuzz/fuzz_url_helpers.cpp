// The URL helpers fed with server and playlist text: base URLs, percent coding, stream URLs,
// direct sources and playlist entries.

#include "fuzz_support.h"

#include "core/utils/url_utils.h"
#include "data/utils/stream_url_utils.h"
#include "presentation/live_tv/services/m3u_playlist_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureFuzzApplication();
    const QString text = fuzzText(data, size);
    // Up to three parts separated by newlines: base URL, user name, password; the whole text is
    // also tried on its own.
    const QStringList parts = text.split(QLatin1Char('\n'));
    AuthCredentials credentials;
    credentials.baseUrl = parts.value(0);
    credentials.username = parts.value(1);
    credentials.password = parts.value(2);
    credentials = credentials.normalized();

    (void)normalizeBaseUrl(text);
    (void)percentDecode(text);
    (void)decodeQueryComponent(text);
    (void)encodePathSegment(text);
    (void)encodeQueryComponent(text);
    (void)stripTrailingSlashes(text);
    const QUrl url(text);
    (void)urlAuthority(url, DefaultPort::drop);
    (void)isSameOrigin(url, QUrl(credentials.baseUrl));
    (void)buildLiveStreamUrl(credentials, 42, parts.value(3));
    (void)buildMovieStreamUrl(credentials, 7, parts.value(3));
    (void)buildSeriesEpisodeUrl(credentials, 9, parts.value(3));
    (void)resolveDirectSourceUrl(credentials, text);
    (void)extractPlayableStreamUrlFromPayload(text);
    (void)isNetworkStreamUrl(text);
    (void)resolvePlaylistEntryUrl(text, playlistBaseUrl(QStringLiteral("http://pl.example/a/list.m3u")));
    (void)playlistBaseUrl(text);
    return 0;
}
