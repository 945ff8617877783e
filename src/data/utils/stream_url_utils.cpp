/*
 * Builds playback URLs from an account's login and finds a playable URL inside plain text or JSON.
 * For building, the StreamUrlPrefix constructor encodes the part that depends on the account once,
 * and url() appends a tail per title; the free build functions make a prefix for a single call.
 * For finding, text that opens like JSON is parsed and searched depth-first, and other text is
 * tested as a URL itself. resolveDirectSourceUrl runs that search first and resolves a relative
 * result against the normalized base URL.
 */
#include "data/utils/stream_url_utils.h"

#include "core/utils/text_utils.h"
#include "core/utils/url_utils.h"

#include <QUrl>
#include <simdjson.h>

#include <array>

namespace {

// Bounds the recursion on nested input. The root has depth 0 and a value at depth 6 is ignored,
// even a string; in {"data":{"url":"..."}} the string sits at depth 2.
constexpr int kMaxSearchDepth = 6;

// The order is the priority: "stream_url" wins over "url" wherever the two stand in the reply.
constexpr std::array<std::string_view, 10> kUrlKeys = {"stream_url", "url",          "link", "m3u8",   "manifest",
                                                       "play_url",   "playback_url", "src",  "source", "file"};
// Tried only when no URL key of the same object gave a result. Members under names in neither list
// are not searched.
constexpr std::array<std::string_view, 6> kContainerKeys = {"data", "result", "payload", "response", "stream", "video"};

// Lower-case ASCII letters and digits only: such an extension is already in its normal form,
// and with the id it needs no percent-encoding.
bool isPlainExtension(const QString &extension)
{
    for (const QChar c : extension) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    // Also reached for an empty extension, so tail() tests for emptiness separately.
    return true;
}

bool looksLikeUrl(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return false;
    // Requiring one of these schemes keeps out relative paths and bare words, which QUrl accepts
    // as valid: "movie.mp4" parses with an empty scheme.
    const QString scheme = lowerText(url.scheme());
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("rtmp")
           || scheme == QLatin1String("rtsp") || scheme == QLatin1String("udp");
}

std::optional<QString> searchText(const QString &text)
{
    const QString trimmed = trimText(text);
    if (looksLikeUrl(trimmed))
        return trimmed;
    return std::nullopt;
}

std::optional<QString> searchValue(const simdjson::dom::element &value, int depth)
{
    using simdjson::dom::element_type;
    if (depth >= kMaxSearchDepth)
        return std::nullopt;
    switch (value.type()) {
    case element_type::STRING: {
        const std::string_view s = value.get_string().value_unsafe();
        // The view points into the parser's memory; fromUtf8 copies the text, so the result may
        // outlive the parser.
        return searchText(QString::fromUtf8(s.data(), qsizetype(s.size())));
    }
    case element_type::ARRAY:
        for (const simdjson::dom::element item : simdjson::dom::array(value.get_array().value_unsafe())) {
            if (auto found = searchValue(item, depth + 1); found && !found->isEmpty())
                return found;
        }
        return std::nullopt;
    case element_type::OBJECT: {
        const simdjson::dom::object object = value.get_object().value_unsafe();
        const auto searchKeys = [&](const auto &keys) -> std::optional<QString> {
            for (const std::string_view key : keys) {
                const auto member = object.at_key(key);
                if (member.error())
                    continue;
                // A key that is present but gives no URL does not end the search: with "url" empty
                // and "link" usable, "link" is returned.
                if (auto found = searchValue(member.value_unsafe(), depth + 1); found && !found->isEmpty())
                    return found;
            }
            return std::nullopt;
        };
        if (auto found = searchKeys(kUrlKeys))
            return found;
        return searchKeys(kContainerKeys);
    }
    default: return std::nullopt;
    }
}

} // namespace

StreamUrlPrefix::StreamUrlPrefix(const AuthCredentials &credentials, const QString &kind, QString defaultExtension)
    : m_defaultExtension(std::move(defaultExtension))
{
    const QUrl base(credentials.normalized().baseUrl, QUrl::TolerantMode);
    QString out;
    if (!base.scheme().isEmpty())
        out += base.scheme() + QLatin1Char(':');
    // port() is -1 when the URL names none, so a base without host and port gets no "//" part.
    if (!base.host().isEmpty() || base.port() >= 0)
        out += QLatin1String("//") + urlAuthority(base, DefaultPort::Keep);
    // Segments are decoded here and encoded again below, so "a%20b" does not become "a%2520b".
    // Skipping empty parts drops doubled and trailing slashes.
    const QStringList baseSegments = base.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &segment : baseSegments)
        out += QLatin1Char('/') + encodePathSegment(segment);
    out += QLatin1Char('/') + encodePathSegment(kind);
    out += QLatin1Char('/') + encodePathSegment(credentials.username);
    out += QLatin1Char('/') + encodePathSegment(credentials.password);
    // The closing slash lets url() join prefix and tail by plain concatenation.
    out += QLatin1Char('/');
    m_prefix = std::move(out);
}

StreamUrlPrefix StreamUrlPrefix::live(const AuthCredentials &credentials)
{
    return StreamUrlPrefix(credentials, QStringLiteral("live"), QStringLiteral("ts"));
}

StreamUrlPrefix StreamUrlPrefix::movie(const AuthCredentials &credentials)
{
    return StreamUrlPrefix(credentials, QStringLiteral("movie"), QStringLiteral("mp4"));
}

StreamUrlPrefix StreamUrlPrefix::seriesEpisode(const AuthCredentials &credentials)
{
    return StreamUrlPrefix(credentials, QStringLiteral("series"), QStringLiteral("mp4"));
}

QString StreamUrlPrefix::url(qint64 id, const QString &extension) const { return m_prefix + tail(id, extension); }

QString StreamUrlPrefix::tail(qint64 id, const QString &extension) const
{
    const QString number = QString::number(id);
    // Shortcut for the common case: digits, a dot and plain letters need neither normalizing nor
    // encoding, so 7 and "mkv" give "7.mkv" at once.
    if (isPlainExtension(extension) && !extension.isEmpty())
        return number + QLatin1Char('.') + extension;
    // " .MKV " becomes "mkv". The default is chosen only after this cleaning, so an extension of
    // just dots or spaces also gets it.
    QString ext = lowerText(trimText(extension).remove(QLatin1Char('.')));
    if (ext.isEmpty())
        ext = m_defaultExtension;
    return encodePathSegment(number + QLatin1Char('.') + ext);
}

QString buildLiveStreamUrl(const AuthCredentials &credentials, qint64 streamId, const QString &extension)
{
    return StreamUrlPrefix::live(credentials).url(streamId, extension);
}

QString buildMovieStreamUrl(const AuthCredentials &credentials, qint64 streamId, const QString &extension)
{
    return StreamUrlPrefix::movie(credentials).url(streamId, extension);
}

QString buildSeriesEpisodeUrl(const AuthCredentials &credentials, qint64 episodeId, const QString &extension)
{
    return StreamUrlPrefix::seriesEpisode(credentials).url(episodeId, extension);
}

std::optional<QString> extractPlayableStreamUrlFromPayload(const QString &text)
{
    const QString trimmed = trimText(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('['))) {
        const QByteArray utf8 = trimmed.toUtf8();
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        // Once parsing succeeds, the search result is final, even when it is none. Only text that
        // fails to parse goes on to the plain-text test.
        if (parser.parse(utf8.constData(), std::size_t(utf8.size())).get(root) == simdjson::SUCCESS)
            return searchValue(root, 0);
    }
    return searchText(trimmed);
}

QString resolveDirectSourceUrl(const AuthCredentials &credentials, const QString &directSource)
{
    const QString source = trimText(directSource);
    if (source.isEmpty())
        return {};
    const std::optional<QString> found = extractPlayableStreamUrlFromPayload(source);
    // A JSON payload without a playable URL gives none; its text is no URL either.
    if (!found && (source.startsWith(QLatin1Char('{')) || source.startsWith(QLatin1Char('['))))
        return {};
    // Without a find, the source itself is the candidate; this is how relative paths and URLs with
    // schemes outside looksLikeUrl's list get through.
    const QString candidate = trimText(found.value_or(source));
    if (candidate.isEmpty())
        return {};
    const QUrl reference(candidate, QUrl::TolerantMode);
    if (!reference.isValid())
        return candidate;
    if (!reference.scheme().isEmpty())
        return reference.toString(QUrl::FullyEncoded);
    QString base = credentials.normalized().baseUrl;
    // Resolving replaces whatever follows the last slash of the base path. With the slash, "/app"
    // and "x/1.mp4" give "/app/x/1.mp4"; without it, "app" would be lost. A reference starting
    // with "/" replaces the whole path either way.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return QUrl(base, QUrl::TolerantMode).resolved(reference).toString(QUrl::FullyEncoded);
}
