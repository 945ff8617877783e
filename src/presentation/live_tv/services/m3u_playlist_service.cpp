#include "presentation/live_tv/services/m3u_playlist_service.h"

#include "core/utils/text_utils.h"
#include "platform/http/http_client.h"
#include "presentation/live_tv/services/live_tv_errors.h"
#include "presentation/live_tv/services/m3u_playlist_parser.h"

#include <QCoroFuture>
#include <QFuture>
#include <QFile>
#include <QtConcurrent>

namespace {

// Bodies and files this large are decoded on a worker so the UI thread keeps running.
constexpr qsizetype kWorkerDecodeBytes = 1024 * 1024;

HttpHeaders toHttpHeaders(const LiveHeaders &headers)
{
    HttpHeaders out;
    for (const auto &entry : headers)
        out.append({entry.first.toUtf8(), entry.second.toUtf8()});
    return out;
}

struct FileRead {
    QByteArray bytes;
    QString error;
};

FileRead readPlaylistFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QByteArray(), QStringLiteral("Cannot open file: ") + file.errorString()};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {QByteArray(), QStringLiteral("Cannot read file: ") + file.errorString()};
    return {std::move(bytes), QString()};
}

// A local file names no charset: its bytes are decoded by their byte-order mark, else as UTF-8
// or Windows-1252.
QCoro::Task<QByteArray> readPlaylistFile(QString path)
{
    QFuture<FileRead> reading = QtConcurrent::run(readPlaylistFileBytes, path);
    FileRead result = co_await reading;
    if (!result.error.isNull())
        throw PlaylistFileException(result.error, path);
    co_return std::move(result.bytes);
}

QCoro::Task<QString> decodeBody(QByteArray body, QString contentType)
{
    if (body.size() < kWorkerDecodeBytes)
        co_return decodePlaylistBytes(body, contentType);
    QFuture<QString> decoding = QtConcurrent::run([body = std::move(body), contentType = std::move(contentType)] {
        return decodePlaylistBytes(body, contentType);
    });
    co_return co_await decoding;
}

struct GetLimits {
    // No byte for this long (0: no such limit).
    std::chrono::milliseconds idle{0};
    // The whole exchange.
    std::chrono::milliseconds total{0};
};

// A GET under the engine's own timers; any status is a response. A time-out fails with the
// engine's HttpException (marked as a total time-out for the whole-exchange limit).
QCoro::Task<HttpResponse> timedGet(std::shared_ptr<HttpClient> http, QUrl url, LiveHeaders headers, GetLimits limits,
                                   HttpCancelToken cancel = HttpCancelToken())
{
    HttpRequest request;
    request.method = "GET";
    request.url = std::move(url);
    request.headers = toHttpHeaders(headers);
    request.acceptAnyStatus = true;
    if (limits.idle > std::chrono::milliseconds(0)) {
        request.connectTimeout = limits.idle;
        request.receiveTimeout = limits.idle;
    }
    request.totalTimeout = limits.total;
    request.cancelToken = cancel;
    // Built outside the awaiting expression: GCC 12 destroys temporaries of a co_await operand
    // twice when the awaited task throws.
    auto exchange = http->send(std::move(request));
    co_return co_await std::move(exchange);
}

bool isHttpScheme(const QString &scheme)
{
    const QString lower = scheme.toLower();
    return lower == QLatin1String("http") || lower == QLatin1String("https");
}

} // namespace

M3uPlaylistService::M3uPlaylistService(std::shared_ptr<HttpClient> httpClient)
    : m_http(std::move(httpClient))
{}

QCoro::Task<M3uPlaylistService::PlaylistBody> M3uPlaylistService::fetchPlaylist(QString location, LiveHeaders headers,
                                                                                HttpCancelToken cancel)
{
    const auto http = m_http;
    const QString trimmed = trimText(location);
    if (trimmed.isEmpty())
        throw PlaylistFormatException(QStringLiteral("Empty playlist URL/path"));

    if (!isDrivePath(trimmed)) {
        const QUrl url(trimmed, QUrl::TolerantMode);
        if (url.isValid() && isHttpScheme(url.scheme())) {
            // A large list over a slow link keeps receiving: only a stall or the cap ends it.
            auto download = timedGet(http, url, headers, GetLimits{playlistTimeout, playlistDownloadCap}, cancel);
            const HttpResponse response = co_await std::move(download);
            if (response.statusCode < 200 || response.statusCode > 299) {
                throw HttpException(HttpFailureKind::badResponse,
                                    QStringLiteral("Playlist request failed with status ")
                                        + QString::number(response.statusCode),
                                    url, response);
            }
            PlaylistBody out;
            out.bytes = response.body;
            out.contentType = QString::fromLatin1(response.contentType());
            out.base = response.url.isValid() && !response.url.isEmpty() ? response.url : url;
            co_return out;
        }
        if (url.isValid() && url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) {
            PlaylistBody out;
            auto reading = readPlaylistFile(url.toLocalFile());
            out.bytes = co_await std::move(reading);
            out.base = url;
            co_return out;
        }
    }
    PlaylistBody out;
    auto reading = readPlaylistFile(trimmed);
    out.bytes = co_await std::move(reading);
    out.base = playlistBaseUrl(trimmed);
    co_return out;
}

QCoro::Task<QString> M3uPlaylistService::loadPlaylistText(QString location)
{
    auto fetching = fetchPlaylist(std::move(location), LiveHeaders());
    PlaylistBody playlist = co_await std::move(fetching);
    if (playlist.bytes.isEmpty())
        co_return QString();
    auto decoding = decodeBody(std::move(playlist.bytes), std::move(playlist.contentType));
    co_return co_await std::move(decoding);
}

QCoro::Task<LiveCatalog> M3uPlaylistService::loadCatalog(M3uLiveSourceConfig config, HttpCancelToken cancel)
{
    auto fetching = fetchPlaylist(config.playlistLocation, config.headers, cancel);
    PlaylistBody playlist = co_await std::move(fetching);
    // Decoding, parsing, building and sorting run on the pool; this thread gets the catalogue.
    auto parsing = parseM3uCatalogBytes(std::move(playlist.bytes), std::move(playlist.contentType),
                                        std::move(playlist.base), config.playlistLocation, config.sourceName);
    co_return co_await std::move(parsing);
}

QCoro::Task<QList<LiveStreamVariant>> M3uPlaylistService::inspectHlsMasterVariants(QString url, LiveHeaders headers)
{
    const auto http = m_http;
    const QUrl parsed(url, QUrl::TolerantMode);
    if (!parsed.isValid() || !isHttpScheme(parsed.scheme()))
        co_return {};
    if (!url.toLower().contains(QLatin1String(".m3u8")))
        co_return {};
    auto download = timedGet(http, parsed, headers, GetLimits{std::chrono::milliseconds(0), masterTimeout});
    const HttpResponse response = co_await std::move(download);
    if (response.statusCode < 200 || response.statusCode > 299)
        co_return {};
    auto decoding = decodeBody(response.body, QString::fromLatin1(response.contentType()));
    QString text = co_await std::move(decoding);
    const QUrl base = response.url.isValid() && !response.url.isEmpty() ? response.url : parsed;
    // On the pool: a master of some megabytes takes a large part of a second to read.
    auto reading = [text = std::move(text), base, headers = std::move(headers)]() -> QList<LiveStreamVariant> {
        if (!text.contains(QLatin1String("#EXT-X-STREAM-INF")))
            return {};
        // Renditions that take their sound from a separate audio playlist would play silent alone.
        if (hlsMasterNeedsSeparateAudio(text))
            return {};
        return parseHlsMasterVariants(text, base, headers);
    };
    QFuture<QList<LiveStreamVariant>> variants = QtConcurrent::run(std::move(reading));
    co_return co_await variants;
}
