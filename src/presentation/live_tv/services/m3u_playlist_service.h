#pragma once

#include "platform/http/http_types.h"
#include "presentation/live_tv/models/live_tv_models.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class HttpClient;

// Turns an M3U playlist (an http(s) URL, a file URL or a local path) into a live catalogue,
// and reads HLS master playlists into rendition variants.
//
// Failures: PlaylistFormatException for a blank location or a body that is not a playlist;
// HttpException with the message "Playlist request failed with status <status>" for a non-2xx
// download; an HttpException with isTimeout() when a download stalls (no byte for
// playlistTimeout) or outlives playlistDownloadCap, or a master request outlives masterTimeout
// (isTotalTimeout()); the transport's HttpException and PlaylistFileException pass through.
// UI thread; calls may overlap and share only the client.
class M3uPlaylistService {
public:
    // A playlist download fails when no byte arrives for this long (connecting included)...
    static constexpr std::chrono::milliseconds playlistTimeout{15000};
    // ... or when the whole download takes longer than this, however steadily bytes arrive.
    static constexpr std::chrono::milliseconds playlistDownloadCap{120000};
    static constexpr std::chrono::milliseconds masterTimeout{5000};

    explicit M3uPlaylistService(std::shared_ptr<HttpClient> httpClient);

    // `cancel` aborts the download of a load nobody waits for any more.
    [[nodiscard]] QCoro::Task<LiveCatalog> loadCatalog(M3uLiveSourceConfig config,
                                                       HttpCancelToken cancel = HttpCancelToken());
    [[nodiscard]] QCoro::Task<QString> loadPlaylistText(QString location);
    // Empty when the URL is not an http(s) HLS master, or when its renditions would need a
    // separate audio playlist to play with sound.
    [[nodiscard]] QCoro::Task<QList<LiveStreamVariant>> inspectHlsMasterVariants(QString url, LiveHeaders headers);

private:
    struct PlaylistBody {
        QByteArray bytes;
        // The reply's "content-type"; empty for a file.
        QString contentType;
        // Where relative entries resolve: the URL that answered after redirects, or the file.
        std::optional<QUrl> base;
    };
    [[nodiscard]] QCoro::Task<PlaylistBody> fetchPlaylist(QString location, LiveHeaders headers,
                                                          HttpCancelToken cancel = HttpCancelToken());

    std::shared_ptr<HttpClient> m_http;
};
