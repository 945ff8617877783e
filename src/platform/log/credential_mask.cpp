#include "platform/log/credential_mask.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

const QString kMask = QStringLiteral("***");
// Nested URLs deeper than this are left as they are; real links nest one or two levels.
constexpr int kMaxDepth = 6;

constexpr QStringView kSecretNames[] = {u"username", u"password",     u"token",  u"user",
                                        u"pass",     u"access_token", u"api_key"};
constexpr QStringView kStreamKinds[] = {u"live", u"movie", u"series", u"timeshift"};

// The names above as one pattern, longest first.
const QString kSecretNamePattern = QStringLiteral("username|password|access_token|api_key|token|user|pass");

QString maskText(QStringView text, int depth);

QString decodePercent(QStringView raw) { return QUrl::fromPercentEncoding(raw.toUtf8()); }

bool equalsName(QStringView raw, QStringView name)
{
    if (raw.compare(name, Qt::CaseInsensitive) == 0)
        return true;
    return raw.contains(u'%') && decodePercent(raw).compare(name, Qt::CaseInsensitive) == 0;
}

bool isSecretName(QStringView raw)
{
    return std::any_of(std::begin(kSecretNames), std::end(kSecretNames),
                       [raw](QStringView name) { return equalsName(raw, name); });
}

bool isStreamKind(QStringView segment)
{
    return std::any_of(std::begin(kStreamKinds), std::end(kStreamKinds),
                       [segment](QStringView kind) { return equalsName(segment, kind); });
}

// The id of Xtream's short stream form /<user>/<password>/<id>[.ext].
bool isStreamId(QStringView segment)
{
    static const QRegularExpression id(QStringLiteral(R"re(^[0-9]+(?:\.[A-Za-z0-9]+)?$)re"));
    return id.match(segment).hasMatch();
}

bool isLineEnd(QChar c) { return c == u'\n' || c == u'\r'; }

QString replaceMatches(const QString &text, const QRegularExpression &re,
                       const std::function<QString(const QRegularExpressionMatch &)> &replacement)
{
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += replacement(match);
        last = match.capturedEnd();
    }
    if (last == 0)
        return text;
    out += QStringView(text).mid(last);
    return out;
}

// Where the unquoted value of a secret parameter that starts at `start` ends. Up to the next
// '&' of its line when one follows (values may hold spaces and quotes), unless another link
// starts first; otherwise at the first space or closing quote.
qsizetype unquotedValueEnd(QStringView text, qsizetype start)
{
    qsizetype lineEnd = start;
    while (lineEnd < text.size() && !isLineEnd(text[lineEnd]))
        ++lineEnd;
    const QStringView line = text.mid(start, lineEnd - start);
    const qsizetype amp = line.indexOf(u'&');
    const qsizetype link = line.indexOf(u"://");
    if (amp >= 0 && (link < 0 || link > amp))
        return start + amp;
    qsizetype end = start;
    while (end < lineEnd) {
        const QChar c = text[end];
        if (c.isSpace() || c == u'<' || c == u'>' || c == u'&')
            break;
        if (c == u'"' || c == u'\'') {
            const bool closes =
                end + 1 >= lineEnd || text[end + 1].isSpace() || QStringView(u",;:)]}>&").contains(text[end + 1]);
            if (closes)
                break;
        }
        ++end;
    }
    return end;
}

// name=value pairs of the secret names anywhere in the text, in or out of links.
QString maskSecretValues(const QString &text)
{
    static const QRegularExpression name(QStringLiteral("(?<![A-Za-z0-9_%.\\-])(?:%1)=").arg(kSecretNamePattern),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = name.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        const qsizetype start = match.capturedEnd();
        if (start < last)
            continue;
        out += QStringView(text).mid(last, start - last);
        last = start;
        if (start >= text.size())
            break;
        const QChar first = text[start];
        if (first == u'"' || first == u'\'') {
            qsizetype close = start + 1;
            while (close < text.size() && text[close] != first && !isLineEnd(text[close]))
                ++close;
            if (close < text.size() && text[close] == first) {
                out += first;
                if (close > start + 1)
                    out += kMask;
                out += first;
                last = close + 1;
                continue;
            }
        }
        const qsizetype end = unquotedValueEnd(text, start);
        if (end > start)
            out += kMask;
        last = end;
    }
    if (last == 0)
        return text;
    out += QStringView(text).mid(last);
    return out;
}

// Credentials outside any URL with a scheme: error texts, bodies, scheme-less links.
QString maskLoose(QStringView gap)
{
    static const QRegularExpression jsonPair(
        QStringLiteral(R"re("(%1)"(\s*:\s*)(?:"(?:[^"\\]|\\.)*"|-?[0-9][0-9.eE+\-]*))re").arg(kSecretNamePattern),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression streamPath(
        QStringLiteral(R"re(/(live|movie|series|timeshift)/([^/\s?#&"'<>]*)(?:/([^/\s?#&"'<>]*))?)re"),
        QRegularExpression::CaseInsensitiveOption);
    // host:port/<user>/<password>/<id>
    static const QRegularExpression shortStreamPath(QStringLiteral(
        R"re((:[0-9]+)/([^/\s?#&"'<>]+)/([^/\s?#&"'<>]+)/([0-9]+(?:\.[A-Za-z0-9]+)?)(?=[\s?#"'<>]|$))re"));
    static const QRegularExpression bearer(QStringLiteral(R"re(\b(Bearer)\s+[A-Za-z0-9\-._~+/]+=*)re"),
                                           QRegularExpression::CaseInsensitiveOption);
    // "Authorization: Basic <credentials>" and the like, header or JSON member.
    static const QRegularExpression authorization(
        QStringLiteral(R"re(\b((?:Proxy-)?Authorization["']?\s*[:=]\s*["']?)(?:(Basic|Bearer|Token)\s+)?[^\s"',;]+)re"),
        QRegularExpression::CaseInsensitiveOption);

    QString text = gap.toString();
    text = replaceMatches(text, jsonPair, [](const QRegularExpressionMatch &m) {
        return u'"' + m.captured(1) + u'"' + m.captured(2) + u'"' + kMask + u'"';
    });
    text = replaceMatches(text, streamPath, [](const QRegularExpressionMatch &m) {
        QString out = u'/' + m.captured(1) + u'/' + (m.capturedLength(2) > 0 ? kMask : QString());
        if (m.capturedStart(3) >= 0)
            out += u'/' + (m.capturedLength(3) > 0 ? kMask : QString());
        return out;
    });
    text = replaceMatches(text, shortStreamPath, [](const QRegularExpressionMatch &m) {
        return m.captured(1) + u'/' + kMask + u'/' + kMask + u'/' + m.captured(4);
    });
    text = replaceMatches(text, authorization, [](const QRegularExpressionMatch &m) {
        return m.captured(1) + (m.capturedLength(2) > 0 ? m.captured(2) + u' ' : QString()) + kMask;
    });
    text = replaceMatches(text, bearer, [](const QRegularExpressionMatch &m) { return m.captured(1) + u' ' + kMask; });
    return text;
}

// A path segment or query value that is not itself secret: it may still hold a nested link,
// plain or percent-encoded.
QString maskComponent(QStringView raw, int depth)
{
    if (depth > kMaxDepth)
        return raw.toString();
    if (raw.contains(u"://"))
        return maskText(raw, depth + 1);
    if (!raw.contains(u'%'))
        return raw.toString();
    const QString decoded = decodePercent(raw);
    if (decoded == raw)
        return raw.toString();
    QString masked = maskText(decoded, depth + 1);
    if (masked == decoded && decoded.contains(u'%'))
        masked = maskComponent(decoded, depth + 1); // encoded more than once
    if (masked == decoded)
        return raw.toString();
    return QString::fromLatin1(QUrl::toPercentEncoding(masked, "*"));
}

// Parameters separated by '&' (query or fragment).
QString maskParameters(QStringView params, int depth)
{
    QString out;
    bool first = true;
    for (const QStringView part : params.split(u'&')) {
        if (!first)
            out += u'&';
        first = false;
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0) {
            out += maskComponent(part, depth);
            continue;
        }
        const QStringView key = part.left(eq);
        const QStringView value = part.mid(eq + 1);
        out += key;
        out += u'=';
        if (isSecretName(key))
            out += value.isEmpty() ? QString() : kMask;
        else
            out += maskComponent(value, depth);
    }
    return out;
}

QString maskPath(QStringView path, int depth)
{
    const QList<QStringView> segments = path.split(u'/');
    // "/<user>/<password>/<id>": exactly three segments after the authority.
    const bool shortStream = segments.size() == 4 && segments[0].isEmpty() && !segments[1].isEmpty()
                             && !segments[2].isEmpty() && isStreamId(segments[3]) && !isStreamKind(segments[1]);
    QString out;
    int maskNext = shortStream ? 2 : 0;
    bool first = true;
    for (const QStringView segment : segments) {
        if (!first)
            out += u'/';
        if (first) {
            first = false;
            out += maskComponent(segment, depth);
            continue;
        }
        if (maskNext > 0) {
            --maskNext;
            out += segment.isEmpty() ? QString() : kMask;
        } else if (isStreamKind(segment)) {
            maskNext = 2; // <user>/<password>
            out += segment;
        } else {
            out += maskComponent(segment, depth);
        }
    }
    return out;
}

// The '@' that ends user information whose password holds '/', '?' or '#' (unencoded), or -1.
// The text after it must read as a host with an optional port, and the text before it as
// "<user>:<password>" where the password is not just a port number.
qsizetype looseUserInfoEnd(QStringView url, qsizetype authorityStart)
{
    static const QRegularExpression hostAndPort(
        QStringLiteral(R"re(^(?:\[[0-9A-Fa-f:.]*\]|[A-Za-z0-9.\-_~%]+)(?::[0-9]*)?(?=[/?#]|$))re"));
    for (qsizetype at = url.lastIndexOf(u'@'); at > authorityStart; at = url.lastIndexOf(u'@', at - 1)) {
        if (!hostAndPort.match(url.mid(at + 1)).hasMatch())
            continue;
        const QStringView userInfo = url.mid(authorityStart, at - authorityStart);
        const qsizetype colon = userInfo.indexOf(u':');
        if (colon <= 0)
            continue;
        const QStringView user = userInfo.left(colon);
        if (user.contains(u'/') || user.contains(u'?') || user.contains(u'#'))
            continue;
        QStringView password = userInfo.mid(colon + 1);
        for (qsizetype i = 0; i < password.size(); ++i) {
            if (password[i] == u'/' || password[i] == u'?' || password[i] == u'#') {
                password = password.left(i);
                break;
            }
        }
        const bool portOnly =
            !password.isEmpty() && std::all_of(password.begin(), password.end(), [](QChar c) { return c.isDigit(); });
        if (portOnly)
            continue;
        return at;
    }
    return -1;
}

QString maskUrl(QStringView url, int depth)
{
    const qsizetype schemeEnd = url.indexOf(u"://");
    const qsizetype authorityStart = schemeEnd + 3;
    qsizetype authorityEnd = url.size();
    for (qsizetype i = authorityStart; i < url.size(); ++i) {
        const QChar c = url[i];
        if (c == u'/' || c == u'?' || c == u'#') {
            authorityEnd = i;
            break;
        }
    }
    QString out = url.left(authorityStart).toString();

    const QStringView authority = url.mid(authorityStart, authorityEnd - authorityStart);
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at < 0) {
        const qsizetype looseAt = looseUserInfoEnd(url, authorityStart);
        if (looseAt > 0) {
            const QString rest = url.left(authorityStart).toString() + url.mid(looseAt + 1).toString();
            return out + kMask + u':' + kMask + u'@' + maskUrl(rest, depth).mid(authorityStart);
        }
    }
    if (at > 0) {
        out += kMask;
        if (authority.left(at).contains(u':')) {
            out += u':';
            out += kMask;
        }
        out += authority.mid(at);
    } else
        out += authority;

    const QStringView rest = url.mid(authorityEnd);
    const qsizetype fragmentStart = rest.indexOf(u'#');
    const QStringView beforeFragment = fragmentStart < 0 ? rest : rest.left(fragmentStart);
    const qsizetype queryStart = beforeFragment.indexOf(u'?');
    const QStringView path = queryStart < 0 ? beforeFragment : beforeFragment.left(queryStart);

    out += maskPath(path, depth);
    if (queryStart >= 0)
        out += u'?' + maskParameters(beforeFragment.mid(queryStart + 1), depth);
    if (fragmentStart >= 0)
        out += u'#' + maskParameters(rest.mid(fragmentStart + 1), depth);
    return out;
}

QString maskText(QStringView input, int depth)
{
    static const QRegularExpression urlPattern(QStringLiteral(R"re([A-Za-z][A-Za-z0-9+.\-]*://[^\s"'<>]*)re"));
    if (depth > kMaxDepth)
        return input.toString();
    const QString text = maskSecretValues(input.toString());
    QString out;
    qsizetype last = 0;
    auto it = urlPattern.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out += maskLoose(QStringView(text).mid(last, match.capturedStart() - last));
        out += maskUrl(match.capturedView(), depth);
        last = match.capturedEnd();
    }
    out += maskLoose(QStringView(text).mid(last));
    return out;
}

} // namespace

QString maskCredentials(QStringView text) { return maskText(text, 0); }

QString maskUrlCredentials(const QUrl &url) { return maskText(url.toString(QUrl::FullyEncoded), 0); }
