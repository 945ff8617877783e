#pragma once

#include "domain/entities/auth_credentials.h"

#include <QString>
#include <optional>

// Xtream playback URLs: the base URL's path, then "live"/"movie"/"series", the user name, the
// password and "<id>.<extension>", each written as an encoded path segment. The extension is
// trimmed, stripped of ".", lower-cased; empty gives "ts" for live and "mp4" otherwise.
[[nodiscard]] QString buildLiveStreamUrl(const AuthCredentials &credentials, qint64 streamId, const QString &extension);
[[nodiscard]] QString buildMovieStreamUrl(const AuthCredentials &credentials, qint64 streamId,
                                          const QString &extension);
[[nodiscard]] QString buildSeriesEpisodeUrl(const AuthCredentials &credentials, qint64 episodeId,
                                            const QString &extension);

// Everything of one account's stream URLs of one kind before "<id>.<extension>": built once per
// catalogue load, so each title only adds its own tail. url() gives exactly what the builders
// above give for the same credentials, kind, id and extension.
class StreamUrlPrefix {
public:
    StreamUrlPrefix() = default;
    [[nodiscard]] static StreamUrlPrefix live(const AuthCredentials &credentials);
    [[nodiscard]] static StreamUrlPrefix movie(const AuthCredentials &credentials);
    [[nodiscard]] static StreamUrlPrefix seriesEpisode(const AuthCredentials &credentials);

    [[nodiscard]] QString url(qint64 id, const QString &extension) const;
    // Everything url() writes before the id.
    [[nodiscard]] const QString &prefix() const { return m_prefix; }
    // What url() writes after prefix(): "<id>.<extension>", encoded.
    [[nodiscard]] QString tail(qint64 id, const QString &extension) const;

private:
    StreamUrlPrefix(const AuthCredentials &credentials, const QString &kind, QString defaultExtension);

    QString m_prefix;
    QString m_defaultExtension;
};

// An episode's "direct_source" (a URL, a relative path or a JSON payload) as a playable URL, or
// "" when it gives none. Relative references resolve under the credentials' base URL.
[[nodiscard]] QString resolveDirectSourceUrl(const AuthCredentials &credentials, const QString &directSource);

// The first playable URL found in a text or JSON payload (searching a fixed set of keys, at most
// six levels deep), or none.
[[nodiscard]] std::optional<QString> extractPlayableStreamUrlFromPayload(const QString &text);
