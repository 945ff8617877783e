#include "platform/log/credential_mask.h"

#include <QRegularExpression>

#include <functional>

namespace {

const QString kMask = QStringLiteral("***");
// Nested URLs deeper than this are left as they are; real links nest one or two levels.
constexpr int kMaxDepth = 6;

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
    return equalsName(raw, u"username") || equalsName(raw, u"password") || equalsName(raw, u"token");
}

bool isStreamKind(QStringView segment)
{
    return equalsName(segment, u"live") || equalsName(segment, u"movie") || equalsName(segment, u"series");
}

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

// Credentials outside any URL with a scheme: error texts, bodies, scheme-less links.
QString maskLoose(QStringView gap)
{
    static const QRegularExpression jsonPair(
        QStringLiteral(R"re("(username|password|token)"(\s*:\s*)"(?:[^"\\]|\\.)*")re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression keyValue(
        QStringLiteral(R"re((?<![A-Za-z0-9_%])(username|password|token)=([^&\s#"'<>]+))re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression streamPath(
        QStringLiteral(R"re(/(live|movie|series)/([^/\s?#&"'<>]*)(?:/([^/\s?#&"'<>]*))?)re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(QStringLiteral(R"re(\b(Bearer)\s+[A-Za-z0-9\-._~+/]+=*)re"),
                                           QRegularExpression::CaseInsensitiveOption);

    QString text = gap.toString();
    text = replaceMatches(text, jsonPair, [](const QRegularExpressionMatch &m) {
        return u'"' + m.captured(1) + u'"' + m.captured(2) + u'"' + kMask + u'"';
    });
    text =
        replaceMatches(text, keyValue, [](const QRegularExpressionMatch &m) { return m.captured(1) + u'=' + kMask; });
    text = replaceMatches(text, streamPath, [](const QRegularExpressionMatch &m) {
        QString out = u'/' + m.captured(1) + u'/' + (m.capturedLength(2) > 0 ? kMask : QString());
        if (m.capturedStart(3) >= 0)
            out += u'/' + (m.capturedLength(3) > 0 ? kMask : QString());
        return out;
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
    QString out;
    int maskNext = 0;
    bool first = true;
    for (const QStringView segment : path.split(u'/')) {
        if (!first)
            out += u'/';
        first = false;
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

QString maskText(QStringView text, int depth)
{
    static const QRegularExpression urlPattern(QStringLiteral(R"re([A-Za-z][A-Za-z0-9+.\-]*://[^\s"'<>]*)re"));
    if (depth > kMaxDepth)
        return text.toString();
    QString out;
    qsizetype last = 0;
    auto it = urlPattern.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out += maskLoose(text.mid(last, match.capturedStart() - last));
        out += maskUrl(match.capturedView(), depth);
        last = match.capturedEnd();
    }
    out += maskLoose(text.mid(last));
    return out;
}

} // namespace

QString maskCredentials(QStringView text) { return maskText(text, 0); }

QString maskUrlCredentials(const QUrl &url) { return maskText(url.toString(QUrl::FullyEncoded), 0); }
