/*
 * Finds the server address, username and password in a playlist link that the user entered. The
 * entry function at the end trims the text, refuses other schemes and links without a host, and
 * hands the parsed link to extractCredentials. That tries a link nested in the query, then the
 * query itself, the user info and the path, and the first pair that validOrNone accepts wins. When
 * all fail, the result carries a message and only the server part of the link.
 */
#include "presentation/utils/xtream_credentials_parser.h"

#include "core/utils/text_utils.h"
#include "core/utils/url_utils.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <utility>

namespace {

const QString &emptyMessage()
{
    static const QString s = QStringLiteral("Please enter M3U URL.");
    return s;
}
const QString &invalidMessage()
{
    static const QString s = QStringLiteral("Invalid M3U URL format.");
    return s;
}
const QString &missingCredentialsMessage()
{
    static const QString s =
        QStringLiteral("This M3U link does not include Xtream username/password. Use Xtream fields or an "
                       "M3U/get.php URL with username and password.");
    return s;
}

// True when the text names a scheme of its own ("ftp://", "rtmp://") other than http(s).
bool hasNonWebScheme(const QString &text)
{
    const qsizetype sep = text.indexOf(QLatin1String("://"));
    if (sep <= 0)
        return false;
    for (qsizetype i = 0; i < sep; ++i) {
        const QChar c = text.at(i);
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!letter && !(i > 0 && (c.isDigit() || c == u'+' || c == u'-' || c == u'.')))
            return false; // not a scheme: "://" inside a path or query
    }
    const QString scheme = lowerText(text.left(sep));
    return scheme != QLatin1String("http") && scheme != QLatin1String("https");
}

// Scheme, host and port of a link, nothing else: what a failure may report about it.
QString serverOnly(const QUrl &url)
{
    // Built from an empty URL, so user info, path and query, which may hold the password, cannot
    // slip into the report. A link without a port gives -1, which setPort takes as none.
    QUrl server;
    server.setScheme(url.scheme());
    server.setHost(url.host());
    server.setPort(url.port());
    return normalizeBaseUrl(server.toString(QUrl::FullyEncoded));
}

QString ensureScheme(const QString &text)
{
    const QString lower = lowerText(text);
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")))
        return text;
    return QStringLiteral("http://") + text;
}

std::optional<QUrl> parseWithAuthority(const QString &text)
{
    const QUrl url(text, QUrl::TolerantMode);
    // QUrl also calls relative links valid, so scheme and host are checked separately.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// The query's parameters: for each spelling of a key (in order of first appearance) its values
// in order. A key compared without case takes the values of its last spelling.
using QueryParameters = QList<std::pair<QString, QStringList>>;

// Works in two passes, by exact spelling and then by lower-case key. For "user=a&User=b&user=c"
// the first gives user: a, c and User: b; the second keeps "user" with b alone.
QueryParameters queryParameters(const QUrl &url)
{
    // Indexed by key, so that a link with thousands of keys stays linear.
    QueryParameters bySpelling;
    QHash<QString, qsizetype> spellingIndex;
    // Split while still encoded, so that a "%26" or "%3D" inside a value is not taken for a
    // separator.
    const QString query = url.query(QUrl::FullyEncoded);
    if (query.isEmpty())
        return bySpelling;
    const QStringList pieces = query.split(QLatin1Char('&'));
    for (const QString &piece : pieces) {
        if (piece.isEmpty())
            continue;
        // Only the first "=" separates: "pass=a=b" has the value "a=b".
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        const QString key = decodeQueryComponent(eq >= 0 ? piece.left(eq) : piece);
        const QString value = eq >= 0 ? decodeQueryComponent(piece.mid(eq + 1)) : QString();
        const auto it = spellingIndex.constFind(key);
        if (it != spellingIndex.constEnd()) {
            bySpelling[it.value()].second.append(value);
        } else {
            spellingIndex.insert(key, bySpelling.size());
            bySpelling.append({key, QStringList{value}});
        }
    }
    QueryParameters byKey;
    QHash<QString, qsizetype> keyIndex;
    for (const auto &entry : bySpelling) {
        const QString lowered = lowerText(entry.first);
        const auto it = keyIndex.constFind(lowered);
        if (it != keyIndex.constEnd()) {
            // Replaces rather than appends: the later spelling's values win, while the key keeps
            // its first place.
            byKey[it.value()].second = entry.second;
        } else {
            keyIndex.insert(lowered, byKey.size());
            byKey.append({lowered, entry.second});
        }
    }
    return byKey;
}

// The order of `keys` decides, not the order in the link: for "user=a&username=b", asking for
// username before user gives b. Blank values are passed over, so the next value or key gets its
// turn. The keys must be lower case, as queryParameters leaves them.
std::optional<QString> queryValue(const QueryParameters &params, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QString wanted = QString::fromLatin1(key);
        for (const auto &entry : params) {
            if (entry.first != wanted)
                continue;
            for (const QString &value : entry.second) {
                const QString trimmed = trimText(value);
                if (!trimmed.isEmpty())
                    return trimmed;
            }
        }
    }
    return std::nullopt;
}

QStringList decodedPathSegments(const QUrl &url)
{
    QStringList out;
    // Split before decoding, so an encoded slash does not cut a segment in two. Empty pieces from
    // leading, doubled or trailing slashes are dropped, so positions count real segments.
    const QStringList raw = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    for (const QString &segment : raw) {
        if (segment.isEmpty())
            continue;
        const QString decoded = percentDecode(segment);
        if (!decoded.isEmpty())
            out.append(decoded);
    }
    return out;
}

QString buildBaseUri(const QUrl &url, const QStringList &segments)
{
    QString out = url.scheme() + QStringLiteral("://") + urlAuthority(url, DefaultPort::Keep);
    if (!segments.isEmpty())
        out += QLatin1Char('/') + segments.join(QLatin1Char('/'));
    // The segments arrive decoded; parsing and printing fully encoded escapes blanks and the like
    // again.
    return QUrl(out, QUrl::TolerantMode).toString(QUrl::FullyEncoded);
}

bool looksLikePlaylistEndpoint(const QString &segment)
{
    const QString lower = lowerText(segment);
    return lower.endsWith(QLatin1String(".php")) || lower.endsWith(QLatin1String(".m3u"))
           || lower.endsWith(QLatin1String(".m3u8"));
}

QString deriveBaseUri(const QUrl &url)
{
    QStringList segments = decodedPathSegments(url);
    if (!segments.isEmpty() && looksLikePlaylistEndpoint(segments.last()))
        segments.removeLast();
    return buildBaseUri(url, segments);
}

// Validity is judged on the normalized form, which is also what the caller gets. Each extractor
// passes its find through here, so a rejected one lets the search go on.
std::optional<AuthCredentials> validOrNone(const AuthCredentials &credentials)
{
    const AuthCredentials normalized = credentials.normalized();
    if (!normalized.isValid())
        return std::nullopt;
    return normalized;
}

std::optional<AuthCredentials> extractFromQuery(const QUrl &url, const QueryParameters &params)
{
    const auto username = queryValue(params, {"username", "user", "usr", "login"});
    const auto password = queryValue(params, {"password", "pass", "pwd"});
    // Half a pair is no find; the name and password are not combined with those from other parts
    // of the link.
    if (!username || !password)
        return std::nullopt;
    return validOrNone(AuthCredentials{normalizeBaseUrl(deriveBaseUri(url)), *username, *password});
}

std::optional<AuthCredentials> extractFromUserInfo(const QUrl &url)
{
    const QString userInfo = url.userInfo(QUrl::FullyEncoded);
    if (userInfo.isEmpty())
        return std::nullopt;
    // Also split while encoded, so a "%3A" in the username does not end it.
    QStringList pieces = userInfo.split(QLatin1Char(':'));
    if (pieces.size() < 2)
        return std::nullopt;
    const QString username = percentDecode(trimText(pieces.takeFirst()));
    // Relies on takeFirst having removed the username. Joining the rest puts back colons that
    // belong to the password: "u:a:b" gives "a:b".
    const QString password = percentDecode(trimText(pieces.join(QLatin1Char(':'))));
    if (username.isEmpty() || password.isEmpty())
        return std::nullopt;
    return validOrNone(AuthCredentials{normalizeBaseUrl(deriveBaseUri(url)), username, password});
}

// Reads stream links, where username and password follow a marker word. "/tv/live/u1/p1/12.ts"
// gives username u1, password p1 and a server address ending in "/tv", from the segments before
// the word.
std::optional<AuthCredentials> extractFromPath(const QUrl &url)
{
    const QStringList segments = decodedPathSegments(url);
    // The bound keeps two segments after the marker, so both reads below stay in range.
    for (qsizetype i = 0; i + 2 < segments.size(); ++i) {
        const QString word = lowerText(segments.at(i));
        if (word != QLatin1String("live") && word != QLatin1String("movie") && word != QLatin1String("series"))
            continue;
        const QString base = normalizeBaseUrl(buildBaseUri(url, segments.mid(0, i)));
        if (auto found = validOrNone(AuthCredentials{base, segments.at(i + 1), segments.at(i + 2)}))
            return found;
    }
    return std::nullopt;
}

// Declared early because it and extractFromNestedUrlQuery call each other.
std::optional<AuthCredentials> extractCredentials(const QUrl &url, int depth);

std::optional<AuthCredentials> extractFromNestedUrlQuery(const QueryParameters &params, int depth)
{
    for (const char *key : {"url", "m3u", "playlist", "link"}) {
        // The value is already decoded, so it can be parsed as a link of its own. One that does
        // not parse or holds no credentials lets the next key be tried.
        const auto value = queryValue(params, {key});
        if (!value)
            continue;
        const auto nested = parseWithAuthority(ensureScheme(*value));
        if (!nested)
            continue;
        if (auto found = extractCredentials(*nested, depth))
            return found;
    }
    return std::nullopt;
}

std::optional<AuthCredentials> extractCredentials(const QUrl &url, int depth)
{
    const QueryParameters params = queryParameters(url);
    // A nested link goes first, because the outer link's own parameters would be paired with the
    // outer server. The depth bounds the recursion: starting at 2, the link, one inside it and one
    // inside that are read, and at 0 no deeper link is looked for.
    if (depth > 0) {
        if (auto found = extractFromNestedUrlQuery(params, depth - 1))
            return found;
    }
    if (auto found = extractFromQuery(url, params))
        return found;
    if (auto found = extractFromUserInfo(url))
        return found;
    return extractFromPath(url);
}

} // namespace

XtreamCredentialsParseResult XtreamCredentialsParseResult::success(const AuthCredentials &credentials)
{
    XtreamCredentialsParseResult result;
    result.credentials = credentials.normalized();
    // Reads the normalized credentials set just above, so both fields hold the same address.
    result.detectedBaseUrl = result.credentials->baseUrl;
    return result;
}

XtreamCredentialsParseResult XtreamCredentialsParseResult::error(const QString &message,
                                                                 std::optional<QString> detectedBaseUrl)
{
    XtreamCredentialsParseResult result;
    result.errorMessage = message;
    result.detectedBaseUrl = std::move(detectedBaseUrl);
    return result;
}

XtreamCredentialsParseResult parseXtreamCredentialsFromM3uUrl(const QString &text)
{
    const QString trimmed = trimText(text);
    if (trimmed.isEmpty())
        return XtreamCredentialsParseResult::error(emptyMessage());
    if (hasNonWebScheme(trimmed))
        return XtreamCredentialsParseResult::error(invalidMessage());
    const auto url = parseWithAuthority(ensureScheme(trimmed));
    if (!url)
        return XtreamCredentialsParseResult::error(invalidMessage());
    const QString detected = serverOnly(*url);
    if (auto credentials = extractCredentials(*url, 2))
        return XtreamCredentialsParseResult::success(*credentials);
    // The only failure that reports a server, since the earlier ones have no usable link to take
    // it from.
    return XtreamCredentialsParseResult::error(missingCredentialsMessage(), detected);
}
