/*
 * Decides in which order the stream variants of a live channel are tried, prepares headers, format
 * and URL for the player, and words errors for the user. Ordering gives each variant a
 * compatibility score from its labels, metadata and URL, lowest first, and then lets a preferred
 * variant jump the queue. Metadata is read through liveVariantMetadataText(), which treats blank
 * values as absent. The error functions rethrow the stored exception to pick a message by type,
 * and pass text they did not write themselves through maskCredentials().
 */
#include "presentation/controllers/live_playback_rules.h"

#include "core/errors/app_exception.h"
#include "core/utils/text_utils.h"
#include "platform/async/with_timeout.h"
#include "platform/http/http_types.h"
#include "platform/log/credential_mask.h"
#include "platform/media/video_player_engine.h"
#include "presentation/playback/state_error.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The search is case-sensitive, so callers pass lower-cased text and lower-case needles.
bool containsAny(const QString &text, std::initializer_list<const char *> needles)
{
    for (const char *needle : needles) {
        if (text.contains(QLatin1String(needle)))
            return true;
    }
    return false;
}

QString variantTextForm(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // A type that QVariant cannot turn into a string comes out empty and so counts as missing.
    return value.toString();
}

QString lowerOr(const std::optional<QString> &text) { return text ? lowerText(*text) : QString(); }

const QString &defaultPlaybackText()
{
    static const QString s = QStringLiteral("Unable to play this live channel.");
    return s;
}

} // namespace

// The order of the keys is their priority, and a blank value does not end the search: with
// audioCodec "  " and audio_codec "aac" the result is "aac". The case of the value is kept;
// callers lower it themselves.
std::optional<QString> liveVariantMetadataText(const LiveStreamVariant &variant, const QStringList &keys)
{
    for (const QString &key : keys) {
        const QVariant *value = variant.metadata.find(key);
        if (!value)
            continue;
        const QString text = trimText(variantTextForm(*value));
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

QString liveVariantAudioText(const LiveStreamVariant &variant)
{
    // The general "codecs" entry comes last, as it can name the video codec too. The callers
    // search for substrings, so "avc1.64001f,mp4a.40.2" still shows its mp4a.
    static const QStringList keys{QStringLiteral("audioCodec"), QStringLiteral("audio_codec"), QStringLiteral("acodec"),
                                  QStringLiteral("codecs")};
    return lowerOr(liveVariantMetadataText(variant, keys));
}

QString liveVariantExtension(const LiveStreamVariant &variant)
{
    static const QStringList keys{QStringLiteral("extension")};
    const QString fromMetadata = lowerOr(liveVariantMetadataText(variant, keys));
    if (!fromMetadata.isEmpty())
        return fromMetadata;
    const QUrl url(variant.url);
    if (url.isValid()) {
        const QStringList segments = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!segments.isEmpty()) {
            const QString last = lowerText(segments.last());
            const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0 && dot < last.size() - 1)
                return last.mid(dot + 1);
        }
    }
    // Catches a playlist named outside the last path segment, such as path /play with the query
    // file=a.m3u8.
    if (lowerText(variant.url).contains(QLatin1String(".m3u8")))
        return QStringLiteral("m3u8");
    return {};
}

bool liveVariantHasPreferredAudioCodec(const LiveStreamVariant &variant)
{
    return containsAny(liveVariantAudioText(variant), {"aac", "mp4a", "opus", "mp3", "mpeg"});
}

// True only when the audio is known and nothing better is named beside it: "truehd" gives true,
// while "truehd,aac" and an empty text give false.
bool liveVariantHasOnlyRiskyAudioCodec(const LiveStreamVariant &variant)
{
    const QString audio = liveVariantAudioText(variant);
    if (audio.isEmpty() || liveVariantHasPreferredAudioCodec(variant))
        return false;
    return audio.contains(QLatin1String("truehd"));
}

// Lower is better. An HLS variant with extension m3u8, 1080p, h264 and aac gets -18 - 10 + 8 - 24
// - 12 = -56; one with hint other, extension ts, 4k, hevc and ac3 gets 4 + 4 + 32 + 22 + 10 = 72
// and is tried much later.
int liveVariantCompatibilityScore(const LiveStreamVariant &variant)
{
    int score = 0;
    // HLS is the only hint that lowers the score; an unknown format counts slightly worse than
    // other.
    switch (variant.formatHint) {
    case LiveStreamFormatHint::hls: score -= 18; break;
    case LiveStreamFormatHint::dash: score += 10; break;
    case LiveStreamFormatHint::ss: score += 12; break;
    case LiveStreamFormatHint::other: score += 4; break;
    case LiveStreamFormatHint::unknown: score += 6; break;
    }
    static const QStringList strategyKey{QStringLiteral("strategy")};
    const QString strategy = lowerOr(liveVariantMetadataText(variant, strategyKey));
    if (strategy == QLatin1String("xtream_path"))
        score -= 8;
    else if (strategy == QLatin1String("direct_source"))
        score += 6;
    const QString extension = liveVariantExtension(variant);
    if (extension == QLatin1String("m3u8"))
        score -= 10;
    else if (extension == QLatin1String("ts"))
        score += 4;
    else if (extension == QLatin1String("mp4"))
        score += 6;

    static const QStringList resolutionKey{QStringLiteral("resolution")};
    const QString quality = lowerText(variant.qualityLabel.value_or(QString()) + QLatin1Char(' ')
                                      + liveVariantMetadataText(variant, resolutionKey).value_or(QString()));
    // Only the first hit counts, so the order matters: "uhd" and "fhd" both contain "hd" and must
    // be tested before it, or a UHD variant would get 2 instead of 32.
    if (quality.contains(QLatin1String("8k")))
        score += 45;
    else if (containsAny(quality, {"4k", "uhd", "2160"}))
        score += 32;
    else if (quality.contains(QLatin1String("1440")))
        score += 18;
    else if (containsAny(quality, {"1080", "fhd"}))
        score += 8;
    else if (quality.contains(QLatin1String("720")))
        score += 2;
    else if (quality.contains(QLatin1String("hd")))
        score += 2;

    static const QStringList codecKeys{QStringLiteral("codecs"), QStringLiteral("videoCodec"),
                                       QStringLiteral("video_codec")};
    const QString codec = lowerText(variant.codecLabel.value_or(QString()) + QLatin1Char(' ')
                                    + liveVariantMetadataText(variant, codecKeys).value_or(QString()));
    // Unlike the resolution, the codec groups add up, each counted once however many of its
    // spellings appear. A text with both avc1 and hvc1 gets -24 + 22 = -2.
    if (containsAny(codec, {"h.264", "h264", "avc1", "avc"}))
        score -= 24;
    if (containsAny(codec, {"hevc", "h265", "x265", "hev1", "hvc1"}))
        score += 22;
    if (codec.contains(QLatin1String("vp9")))
        score += 28;
    if (containsAny(codec, {"av1", "av01"}))
        score += 34;

    const QString audio = liveVariantAudioText(variant);
    if (containsAny(audio, {"aac", "mp4a"}))
        score -= 12;
    if (containsAny(audio, {"ec-3", "eac3"}))
        score += 14;
    if (containsAny(audio, {"ac-3", "ac3"}))
        score += 10;
    if (containsAny(audio, {"dts", "truehd"}))
        score += 18;
    // Small enough to act mostly between near equals: of two otherwise identical variants, the
    // fallback comes second.
    if (variant.isFallback)
        score += 3;
    return score;
}

// Returns all variants of the channel, just reordered; a channel without variants gives an empty
// list.
QList<LiveStreamVariant> buildLivePlaybackVariantOrder(const LiveChannel &channel,
                                                       const std::optional<QString> &preferredVariantId)
{
    const QList<LiveStreamVariant> variants = channel.playbackVariants();
    if (variants.isEmpty())
        return {};
    QList<std::pair<int, qsizetype>> keyed;
    keyed.reserve(variants.size());
    // The index is the second sort key, which keeps equal scores in the channel's own order
    // although std::sort is not stable. Scores 5, -56, 5 give the order 1, 0, 2.
    for (qsizetype i = 0; i < variants.size(); ++i)
        keyed.append({liveVariantCompatibilityScore(variants.at(i)), i});
    std::sort(keyed.begin(), keyed.end());
    QList<LiveStreamVariant> sorted;
    sorted.reserve(variants.size());
    for (const auto &k : keyed)
        sorted.append(variants.at(k.second));
    // Trimming serves the blank test only; the comparison below uses the id exactly as given.
    if (!preferredVariantId || trimText(*preferredVariantId).isEmpty())
        return sorted;
    QList<LiveStreamVariant> preferred;
    QList<LiveStreamVariant> others;
    // The preferred id beats any score. Variants that share it all move to the front, still in
    // score order, and an id that matches nothing leaves the sorted order as it was.
    for (const LiveStreamVariant &variant : sorted)
        (variant.id == *preferredVariantId ? preferred : others).append(variant);
    return preferred + others;
}

bool liveChannelHasHlsVariant(const LiveChannel &channel)
{
    const QList<LiveStreamVariant> variants = channel.playbackVariants();
    return std::any_of(variants.cbegin(), variants.cend(), [](const LiveStreamVariant &v) {
        // The URL is checked as well, so a playlist counts even when its format hint says
        // otherwise.
        return v.formatHint == LiveStreamFormatHint::hls || lowerText(v.url).contains(QLatin1String(".m3u8"));
    });
}

VideoHttpHeaders livePlayerHeaders(const LiveHeaders &channelHeaders, const LiveHeaders &variantHeaders)
{
    VideoHttpHeaders out;
    // The channel's headers are the base and the variant's are laid over them, so the two are not
    // interchangeable.
    const LiveHeaders merged = channelHeaders.overlaidWith(variantHeaders);
    out.reserve(merged.size());
    for (const auto &entry : merged)
        out.append({entry.first, entry.second});
    return out;
}

std::optional<VideoFormat> livePlayerFormatHint(LiveStreamFormatHint hint)
{
    switch (hint) {
    case LiveStreamFormatHint::hls: return VideoFormat::hls;
    case LiveStreamFormatHint::dash: return VideoFormat::dash;
    case LiveStreamFormatHint::ss: return VideoFormat::ss;
    case LiveStreamFormatHint::other: return VideoFormat::other;
    // Leaves the switch for the empty result, so the player gets no hint instead of a wrong one.
    // Without a default branch, compilers that warn about unhandled enumerators point here when
    // the enum grows.
    case LiveStreamFormatHint::unknown: break;
    }
    return std::nullopt;
}

QUrl parseLiveStreamUri(const QString &text)
{
    QUrl url(text, QUrl::StrictMode);
    // Second try for text with raw characters such as blanks. The listed delimiters stay as they
    // are, and so does the percent sign, so existing escapes are not encoded twice: "a b%20c"
    // becomes "a%20b%20c". Text without a scheme fails this try too and throws below.
    if (!url.isValid() || url.scheme().isEmpty())
        url = QUrl::fromEncoded(QUrl::toPercentEncoding(text, "!#$&'()*+,/:;=?@[]~%"), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        throw LiveStreamUrlException(QStringLiteral("Invalid stream URL"));
    // Playlist and server text reaches the player only as a network stream, which names a host
    // ("http:/../x.mp4" would open a local file).
    if (!isPlayableStreamUrl(url))
        throw LiveStreamUrlException(QStringLiteral("Invalid stream URL"));
    return url;
}

QString describeLivePlaybackError(const std::optional<QString> &description)
{
    const QString text = description ? trimText(*description) : QString();
    return text.isEmpty() ? defaultPlaybackText() : maskCredentials(text);
}

// The first handler that fits wins, so a derived type must stand before its base; the
// std::exception handler therefore comes near the end. A null pointer has to be caught beforehand,
// as it must not be rethrown.
QString describeLivePlaybackError(const std::exception_ptr &error)
{
    if (!error)
        return defaultPlaybackText();
    try {
        std::rethrow_exception(error);
    } catch (const OperationTimeoutError &) {
        return QStringLiteral("Stream timed out. Try again or switch quality.");
    } catch (const LiveStreamUrlException &) {
        return QStringLiteral("Invalid live stream URL.");
    } catch (const VideoPlayerException &e) {
        const QString joined = lowerText(e.code() + QLatin1Char(' ') + e.message() + QLatin1Char(' ') + e.details());
        // Tested before the network words, so an error naming both kinds, such as "source error:
        // unsupported format", is reported as a codec problem.
        if (containsAny(joined, {"decoder", "codec", "videoerror", "format"}))
            return QStringLiteral("This stream format/codec is not supported on this device.");
        if (containsAny(joined, {"network", "source"}))
            return QStringLiteral("Live stream unavailable. Please retry.");
        // Code and details serve the tests above only; the user sees the message alone.
        return describeLivePlaybackError(std::optional<QString>(e.message()));
    } catch (const StateError &e) {
        return describeLivePlaybackError(std::optional<QString>(e.toString()));
    } catch (const LiveTvStateException &e) {
        return describeLivePlaybackError(std::optional<QString>(e.description()));
    } catch (const LiveTvException &e) {
        return describeLivePlaybackError(std::optional<QString>(e.message()));
    } catch (const AppException &e) {
        return describeLivePlaybackError(std::optional<QString>(e.message()));
    } catch (const std::exception &e) {
        return describeLivePlaybackError(std::optional<QString>(QString::fromUtf8(e.what())));
    } catch (...) {
        return defaultPlaybackText();
    }
}

QString describeLiveCatalogError(const std::exception_ptr &error)
{
    // Puts the fixed prefix before a masked description, or gives the general sentence when
    // nothing is left after trimming.
    const auto withDescription = [](const QString &description) {
        const QString text = trimText(description);
        if (text.isEmpty())
            return QStringLiteral("Unable to load Live TV channels.");
        return QStringLiteral("Unable to load Live TV channels: ") + maskCredentials(text);
    };
    if (!error)
        return withDescription({});
    try {
        std::rethrow_exception(error);
    } catch (const OperationTimeoutError &) {
        return QStringLiteral("Live TV catalog request timed out. Please retry.");
    } catch (const HttpException &e) {
        // A timeout can arrive as either exception type and reads the same to the user.
        if (e.isTimeout())
            return QStringLiteral("Live TV catalog request timed out. Please retry.");
        // Shown without the prefix that the other descriptions get, but still masked.
        return maskCredentials(e.message());
    } catch (const PlaylistFormatException &) {
        return QStringLiteral("Invalid playlist format.");
    } catch (const LiveTvStateException &e) {
        return withDescription(e.description());
    } catch (const LiveTvException &e) {
        return withDescription(e.message());
    } catch (const AppException &e) {
        return withDescription(e.message());
    } catch (const std::exception &e) {
        return withDescription(QString::fromUtf8(e.what()));
    } catch (...) {
        return withDescription({});
    }
}
