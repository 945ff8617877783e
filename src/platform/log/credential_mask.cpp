#include "platform/log/credential_mask.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

const QString kMask = QStringLiteral("***");
// Nested URLs deeper than this are left as they are; real links nest one or two levels.
constexpr int kMaxDepth = 6;

constexpr QStringView kSecretNames[] = {u"username",     u"password", u"token",      u"user", u"pass",
                                        u"access_token", u"api_key",  u"u",          u"p",    u"auth",
                                        u"key",          u"sig",      u"wmsAuthSign"};
constexpr QStringView kStreamKinds[] = {u"live", u"movie", u"series", u"timeshift"};
// Kinds whose two credential segments are followed by more of the path (/hls/<user>/<pass>/...);
// /hls/index.m3u8 holds none.
constexpr QStringView kNestedStreamKinds[] = {u"hls", u"play"};

// The names above as one pattern, longest first.
const QString kSecretNamePattern =
    QStringLiteral("wmsAuthSign|username|password|access_token|api_key|token|user|pass|auth|key|sig|u|p");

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

bool isNestedStreamKind(QStringView segment)
{
    return std::any_of(std::begin(kNestedStreamKinds), std::end(kNestedStreamKinds),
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

// Where the unquoted values of secret parameters end, asked for starts in increasing order.
// Up to the next '&' of the line when one follows (values may hold spaces and quotes), unless
// another link starts first; otherwise at the first space or closing quote. A link inside the
// value's first word is part of the value and is masked with it, so it does not decide where the
// value ends. What the answer depends on is found once, so many values on one long line cost
// linear time.
class UnquotedValueEnds {
public:
    explicit UnquotedValueEnds(QStringView text)
        : m_text(text)
    {
        // Links whose scheme follows a space (through opening quotes or brackets); the scheme
        // cannot reach back past the previous "://", so this is linear.
        for (qsizetype at = text.indexOf(u"://"); at >= 0; at = text.indexOf(u"://", at + 3)) {
            qsizetype before = at;
            while (before > 0
                   && (text[before - 1].isLetterOrNumber() || QStringView(u"+.-").contains(text[before - 1])))
                --before;
            while (before > 0 && QStringView(u"\"'<([").contains(text[before - 1]))
                --before;
            if (before > 0 && text[before - 1].isSpace())
                m_links.append({before, at});
        }
        // Words holding '=' after a blank: the next "name=value" of the line.
        for (qsizetype at = 1; at < text.size(); ++at) {
            if (!text[at - 1].isSpace() || text[at].isSpace())
                continue;
            qsizetype end = at;
            while (end < text.size() && !text[end].isSpace() && text[end] != u'=')
                ++end;
            if (end < text.size() && text[end] == u'=' && end > at)
                m_pairs.append(at);
            at = end;
        }
    }

    // `freeText`: the name stands in prose, not as a link's parameter (after '?', '&' or '#'),
    // so blanks may belong to a value that ends the line.
    qsizetype end(qsizetype start, bool freeText)
    {
        if (start > m_lineEnd) {
            m_lineEnd = start;
            while (m_lineEnd < m_text.size() && !isLineEnd(m_text[m_lineEnd]))
                ++m_lineEnd;
        }
        if (start > m_amp) {
            m_amp = m_text.indexOf(u'&', start);
            if (m_amp < 0)
                m_amp = m_text.size();
        }
        while (m_nextLink < m_links.size() && m_links[m_nextLink].start <= start)
            ++m_nextLink;
        if (m_amp < m_lineEnd) {
            const bool linkFirst = m_nextLink < m_links.size() && m_links[m_nextLink].separator + 3 <= m_amp;
            if (!linkFirst)
                return m_amp;
        }
        qsizetype end = start;
        while (end < m_lineEnd) {
            const QChar c = m_text[end];
            if (c.isSpace() || c == u'<' || c == u'>' || c == u'&')
                break;
            if (c == u'"' || c == u'\'') {
                const bool closes = end + 1 >= m_lineEnd || m_text[end + 1].isSpace()
                                    || QStringView(u",;:)]}>&").contains(m_text[end + 1]);
                if (closes)
                    break;
            }
            ++end;
        }
        if (!freeText || end >= m_lineEnd || !m_text[end].isSpace())
            return end;
        // Blanks inside a value that ends the line ("password=my secret pass"): up to the line's
        // end unless a link or another name=value pair follows on it.
        while (m_nextPair < m_pairs.size() && m_pairs[m_nextPair] <= end)
            ++m_nextPair;
        const bool linkFollows = m_nextLink < m_links.size() && m_links[m_nextLink].start < m_lineEnd;
        const bool pairFollows = m_nextPair < m_pairs.size() && m_pairs[m_nextPair] < m_lineEnd;
        if (linkFollows || pairFollows || hasProseSeparator(end))
            return end;
        qsizetype lineEnd = m_lineEnd;
        while (lineEnd > end && m_text[lineEnd - 1].isSpace())
            --lineEnd;
        return lineEnd;
    }

private:
    // The rest of the line from `from` reads as prose after the value ("pw - server replied: Not
    // Found"): a blank-separated dash, or a colon, comma or semicolon before a blank. Only the
    // last value of a line gets here, so every line is read once.
    [[nodiscard]] bool hasProseSeparator(qsizetype from) const
    {
        for (qsizetype i = from; i + 1 < m_lineEnd; ++i) {
            const QChar c = m_text[i];
            const QChar next = m_text[i + 1];
            if ((c == u':' || c == u',' || c == u';') && next.isSpace())
                return true;
            if (c.isSpace() && next == u'-' && (i + 2 >= m_lineEnd || m_text[i + 2].isSpace()))
                return true;
        }
        return false;
    }

    struct Link {
        qsizetype start = 0;     // of the scheme
        qsizetype separator = 0; // of "://"
    };
    QStringView m_text;
    QList<Link> m_links;
    qsizetype m_nextLink = 0;
    QList<qsizetype> m_pairs; // starts of words holding '=' after a blank
    qsizetype m_nextPair = 0;
    qsizetype m_lineEnd = -1; // of the line of the last start
    qsizetype m_amp = -1;     // the first '&' at or after the last start, or the text's end
};

// name=value pairs of the secret names anywhere in the text, in or out of links.
QString maskSecretValues(const QString &text)
{
    static const QRegularExpression name(QStringLiteral("(?<![A-Za-z0-9_%.\\-])(?:%1)=").arg(kSecretNamePattern),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    UnquotedValueEnds valueEnds(text);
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
        const qsizetype nameStart = match.capturedStart();
        const bool freeText = nameStart == 0 || !QStringView(u"?&#").contains(text[nameStart - 1]);
        const qsizetype end = valueEnds.end(start, freeText);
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
    static const QRegularExpression nestedStreamPath(
        QStringLiteral(R"re(/(hls|play)/([^/\s?#&"'<>]+)/([^/\s?#&"'<>]+)/)re"),
        QRegularExpression::CaseInsensitiveOption);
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
    text = replaceMatches(text, nestedStreamPath, [](const QRegularExpressionMatch &m) {
        return u'/' + m.captured(1) + u'/' + kMask + u'/' + kMask + u'/';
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
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QStringView segment = segments[i];
        if (i == 0) {
            out += maskComponent(segment, depth);
            continue;
        }
        out += u'/';
        if (maskNext > 0) {
            --maskNext;
            out += segment.isEmpty() ? QString() : kMask;
        } else if (isStreamKind(segment) || (isNestedStreamKind(segment) && i + 3 < segments.size())) {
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
    const auto isSeparator = [](QChar c) { return c == u'/' || c == u'?' || c == u'#'; };
    // What every candidate '@' shares, found once: the first ':' (it ends the user name), the
    // first '/', '?' or '#' before it (the user name may hold none) and after it (they end the
    // password), and the first non-digit of the password (a password of digits is a port).
    const qsizetype colon = url.indexOf(u':', authorityStart);
    if (colon <= authorityStart)
        return -1;
    for (qsizetype i = authorityStart; i < colon; ++i) {
        if (isSeparator(url[i]))
            return -1;
    }
    qsizetype passwordCut = colon + 1;
    while (passwordCut < url.size() && !isSeparator(url[passwordCut]))
        ++passwordCut;
    qsizetype firstNonDigit = colon + 1;
    while (firstNonDigit < url.size() && url[firstNonDigit].isDigit())
        ++firstNonDigit;
    for (qsizetype at = url.lastIndexOf(u'@'); at > colon; at = url.lastIndexOf(u'@', at - 1)) {
        if (!hostAndPort.match(url.mid(at + 1)).hasMatch())
            continue;
        const qsizetype passwordEnd = std::min(at, passwordCut);
        const bool portOnly = passwordEnd > colon + 1 && firstNonDigit >= passwordEnd;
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

struct MaskLink {
    qsizetype start = 0;
    qsizetype end = 0;
    bool encoded = false; // "http%3A%2F%2F..." (once or twice)
};

bool isSchemeChar(QChar c)
{
    return (c.isLetterOrNumber() && c.unicode() < 128) || c == u'+' || c == u'.' || c == u'-';
}
bool isAsciiLetter(QChar c) { return c.unicode() < 128 && c.isLetter(); }
bool isEncodedLinkChar(QChar c)
{
    return (c.isLetterOrNumber() && c.unicode() < 128) || QStringView(u"%-._~+*!").contains(c);
}
bool endsLink(QChar c) { return c.isSpace() || c == u'"' || c == u'\'' || c == u'<' || c == u'>'; }

// Links in order: a scheme, "://" or its percent-encoded form, and everything up to a blank,
// a quote or an angle bracket. One pass over the text.
QList<MaskLink> findMaskLinks(QStringView text)
{
    static constexpr QStringView separators[] = {u"://", u"%3A%2F%2F", u"%253A%252F%252F"};
    qsizetype next[3];
    qsizetype from = 0;
    for (int i = 0; i < 3; ++i)
        next[i] = text.indexOf(separators[i], 0, i == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive);
    QList<MaskLink> links;
    while (true) {
        int which = -1;
        for (int i = 0; i < 3; ++i) {
            if (next[i] >= 0 && (which < 0 || next[i] < next[which]))
                which = i;
        }
        if (which < 0)
            break;
        const qsizetype at = next[which];
        qsizetype start = at;
        while (start > from && isSchemeChar(text[start - 1]))
            --start;
        while (start < at && !isAsciiLetter(text[start]))
            ++start;
        qsizetype resumeAt = at + 1;
        if (start < at) {
            qsizetype end = at + separators[which].size();
            // An encoded link is made of unreserved characters and escapes only.
            const bool encoded = which != 0;
            while (end < text.size() && !endsLink(text[end]) && (!encoded || isEncodedLinkChar(text[end])))
                ++end;
            links.append({start, end, which != 0});
            from = end;
            resumeAt = end;
        }
        for (int i = 0; i < 3; ++i) {
            if (next[i] >= 0 && next[i] < resumeAt)
                next[i] = text.indexOf(separators[i], resumeAt, i == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive);
        }
    }
    return links;
}

QString maskText(QStringView input, int depth)
{
    if (depth > kMaxDepth)
        return input.toString();
    const QString text = maskSecretValues(input.toString());
    QString out;
    qsizetype last = 0;
    for (const MaskLink &link : findMaskLinks(text)) {
        out += maskLoose(QStringView(text).mid(last, link.start - last));
        const QStringView linkText = QStringView(text).mid(link.start, link.end - link.start);
        if (link.encoded)
            out += maskComponent(linkText, depth);
        else
            out += maskUrl(linkText, depth);
        last = link.end;
    }
    out += maskLoose(QStringView(text).mid(last));
    return out;
}

} // namespace

QString maskCredentials(QStringView text)
{
    // Masking a value can hide what ended an earlier one (a link in a quoted value after it):
    // masked text is masked again until nothing changes, so masking twice gives what masking once
    // gave and the wider reading of a value wins.
    constexpr int kMaxPasses = 4;
    QString masked = maskText(text, 0);
    if (masked == text)
        return masked;
    for (int pass = 1; pass < kMaxPasses; ++pass) {
        QString again = maskText(masked, 0);
        if (again == masked)
            break;
        masked = std::move(again);
    }
    return masked;
}

QString maskUrlCredentials(const QUrl &url) { return maskCredentials(QStringView(url.toString(QUrl::FullyEncoded))); }
