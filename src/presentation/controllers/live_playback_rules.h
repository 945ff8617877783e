#pragma once

#include "platform/media/video_player_value.h"
#include "presentation/live_tv/models/live_tv_models.h"
#include "presentation/live_tv/services/live_tv_errors.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <exception>
#include <optional>

// The rules live playback decides by: variant ranking, audio acceptability, the conversions to
// the player's types and the texts of failures. Pure functions.

// A stream URL that cannot be parsed, or that names no network scheme.
class LiveStreamUrlException : public LiveTvException {
public:
    using LiveTvException::LiveTvException;
};

// A variant that cannot play: the message is its whole description.
class LiveVariantException : public LiveTvException {
public:
    using LiveTvException::LiveTvException;
};

// The first of `keys` whose metadata value has a non-blank text form, trimmed.
[[nodiscard]] std::optional<QString> liveVariantMetadataText(const LiveStreamVariant &variant, const QStringList &keys);
// The lower-cased audio codec text of a variant ("" when none).
[[nodiscard]] QString liveVariantAudioText(const LiveStreamVariant &variant);
// The metadata "extension", else the extension of the URL's last path segment, else "m3u8" for
// a URL holding ".m3u8"; lower case, "" when none.
[[nodiscard]] QString liveVariantExtension(const LiveStreamVariant &variant);
[[nodiscard]] bool liveVariantHasPreferredAudioCodec(const LiveStreamVariant &variant);
// Audio that libmpv cannot decode. AC-3, E-AC-3 and DTS decode in libmpv's own decoders, so only
// TrueHD-only audio counts, and only when no preferred codec is named.
[[nodiscard]] bool liveVariantHasOnlyRiskyAudioCodec(const LiveStreamVariant &variant);
// Lower is tried first.
[[nodiscard]] int liveVariantCompatibilityScore(const LiveStreamVariant &variant);
// The channel's playback variants by score (stable), the preferred id (exact) first.
[[nodiscard]] QList<LiveStreamVariant> buildLivePlaybackVariantOrder(const LiveChannel &channel,
                                                                     const std::optional<QString> &preferredVariantId);
// A channel is worth an HLS master inspection.
[[nodiscard]] bool liveChannelHasHlsVariant(const LiveChannel &channel);

// The channel's headers with the variant's laid over them, as the player takes them.
[[nodiscard]] VideoHttpHeaders livePlayerHeaders(const LiveHeaders &channelHeaders, const LiveHeaders &variantHeaders);
// hls, dash, ss, other map to the player's kinds; unknown gives no hint.
[[nodiscard]] std::optional<VideoFormat> livePlayerFormatHint(LiveStreamFormatHint hint);
// The URL parsed as it stands, else percent-encoded; throws LiveStreamUrlException("Invalid
// stream URL") when neither gives a URL with a scheme, or the scheme is not a network one.
[[nodiscard]] QUrl parseLiveStreamUri(const QString &text);

// The user text of a failed switch or player error (masked).
[[nodiscard]] QString describeLivePlaybackError(const std::exception_ptr &error);
[[nodiscard]] QString describeLivePlaybackError(const std::optional<QString> &description);
// The user text of a failed catalogue load (masked).
[[nodiscard]] QString describeLiveCatalogError(const std::exception_ptr &error);
