#pragma once

#include "presentation/live_tv/models/live_tv_models.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

// The M3U and HLS master formats, as pure functions over text. M3uPlaylistService does the
// reading and downloading; the benchmark and the tests call these directly.

// Text of a playlist body or file. A byte-order mark (UTF-8, UTF-16 either order) decides first;
// then the charset of the content type (UTF-8 with U+FFFD for malformed bytes, Latin-1,
// Windows-1252, UTF-16); without a known charset the bytes are UTF-8 when they are valid UTF-8
// and Windows-1252 otherwise.
[[nodiscard]] QString decodePlaylistBytes(const QByteArray &bytes, QStringView contentType);

// The encoding decodePlaylistBytes reads bytes in, and the byte-order mark's length.
struct PlaylistEncoding {
    enum Kind { utf16le, utf16be, utf8, latin1, cp1252, utf8OrCp1252 };
    Kind kind = utf8OrCp1252;
    qsizetype skip = 0;
};
[[nodiscard]] PlaylistEncoding playlistEncodingOf(const QByteArray &bytes, QStringView contentType);

// The base that relative entries of a playlist at `location` resolve against: the URL itself
// when it has a scheme, the file's own URL for a local path (Windows drive paths included).
[[nodiscard]] std::optional<QUrl> playlistBaseUrl(const QString &location);

// True when the trimmed text is a Windows drive path ("C:\lists\tv.m3u", "d:/tv.m3u").
[[nodiscard]] bool isDrivePath(QStringView text);

// One entry line resolved to the URL to play, in canonical form; lines that do not parse as a
// URI stay as written.
[[nodiscard]] QString resolvePlaylistEntryUrl(QStringView line, const std::optional<QUrl> &base);

// The RFC 3986 text of a URL: lower-case scheme and host, default port dropped, characters
// outside the URI syntax percent-encoded.
[[nodiscard]] QString canonicalUrlText(const QUrl &url);

// True for a URL the player may open from a remote list: a network scheme the player plays (http,
// https, rtmp, rtmps, rtsp, rtp, udp) followed by "//" and a host.
[[nodiscard]] bool isNetworkStreamUrl(QStringView url);

// Parses an M3U text into its catalogue: channels sorted by category then name, one category
// per group, "All Channels" first. An HLS media or master playlist is the single stream of the
// location. Entries of a list read over http(s) that are not network streams are dropped.
// Fails with PlaylistFormatException when the text is not a playlist (no M3U header and lines
// that cannot be stream locations). Apart from small texts, the parse runs on the thread pool
// and the caller's thread receives the finished catalogue.
[[nodiscard]] QCoro::Task<LiveCatalog> parseM3uCatalog(QString text, std::optional<QUrl> base, QString location,
                                                       QString sourceName);
// The same for a body's bytes, decoded as decodePlaylistBytes decodes them.
[[nodiscard]] QCoro::Task<LiveCatalog> parseM3uCatalogBytes(QByteArray bytes, QString contentType,
                                                            std::optional<QUrl> base, QString location,
                                                            QString sourceName);

// The parses above on the calling thread, which takes part in reading the text in pieces of
// about `pieceUnits` characters or bytes on the thread pool (0: a few pieces for each thread of
// the pool). Any piece size gives the same catalogue.
[[nodiscard]] LiveCatalog parseM3uCatalogNow(const QString &text, const std::optional<QUrl> &base,
                                             const QString &location, const QString &sourceName,
                                             qsizetype pieceUnits = 0);
[[nodiscard]] LiveCatalog parseM3uBytesNow(const QByteArray &bytes, QStringView contentType,
                                           const std::optional<QUrl> &base, const QString &location,
                                           const QString &sourceName, qsizetype pieceUnits = 0);

// The video renditions of an HLS master playlist text, resolved against `base`; empty when the
// text has none. Audio-only renditions (no RESOLUTION and only audio codecs, or the playlist of
// an audio rendition) are left out. Every rendition carries `headers`.
[[nodiscard]] QList<LiveStreamVariant> parseHlsMasterVariants(QStringView text, const QUrl &base,
                                                              const LiveHeaders &headers);

// True when a rendition of the master names an audio group whose renditions all are separate
// playlists: such renditions would play without sound on their own.
[[nodiscard]] bool hlsMasterNeedsSeparateAudio(QStringView text);

// Labels from a name and URL, as M3U channels carry them. Of the URL only the path counts, and
// not the user name, password or stream id of an Xtream path.
[[nodiscard]] std::optional<QString> detectM3uQualityLabel(QStringView name, QStringView url);
[[nodiscard]] std::optional<QString> detectM3uCodecLabel(QStringView name, QStringView url);
// The same quality rule with "hd" and "sd" as plain substrings, as Xtream variants carry it;
// the codec rule is the same for both sources.
[[nodiscard]] std::optional<QString> detectPlainQualityLabel(QStringView label, QStringView url);

// The category slug of a text: lower case, runs of anything but a-z and 0-9 as one "-", no
// leading or trailing "-"; `fallback` when nothing is left.
[[nodiscard]] QString slugifyM3uText(QStringView text, QStringView fallback);

// The category id of a group name: like the slug, but letters and digits of every script are
// kept (case folded); "uncategorized" when nothing is left.
[[nodiscard]] QString m3uCategoryId(QStringView groupName);
