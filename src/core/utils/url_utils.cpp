/*
 * Normalises server URLs, compares origins and codes percent escapes, with QUrl doing the parsing
 * and these functions the rebuilding. normalizeBaseUrl trims and completes the text, then joins
 * the scheme, urlAuthority's result and the stripped path. Both encoders share percentEncode and
 * differ in the characters kept and the form of a blank. defaultPortForScheme serves both the
 * dropping of ports and the origin check, so a change to its table affects both.
 */
#include "core/utils/url_utils.h"

#include "core/utils/text_utils.h"

#include <QByteArray>
#include <QUrl>

#include <cstring>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Digits give 0 to 15, so -1 is free to tell percentDecode that the escape is invalid.
    return -1;
}

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

// Works on UTF-8 bytes, so one character may give several escapes: "é" is C3 A9 and becomes
// "%C3%A9". `keep` lists extra ASCII characters to leave alone and may be null.
QString percentEncode(const QString &text, const char *keep, bool spaceAsPlus)
{
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size());
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : utf8) {
        const auto byte = static_cast<unsigned char>(ch);
        // strchr also finds the terminating zero of `keep`, so a zero byte has to be ruled out
        // explicitly to become "%00".
        if (byte < 0x80 && (isUnreserved(ch) || (keep && std::strchr(keep, ch) && ch != '\0'))) {
            out.append(QLatin1Char(ch));
        } else if (spaceAsPlus && ch == ' ') {
            out.append(QLatin1Char('+'));
        } else {
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(hex[byte >> 4]));
            out.append(QLatin1Char(hex[byte & 0x0F]));
        }
    }
    return out;
}

} // namespace

QString normalizeBaseUrl(const QString &text)
{
    QString value = trimText(text);
    if (value.isEmpty())
        return {};
    const QString lower = lowerText(value);
    // Without a scheme in front, "host:8080" would parse with "host" as its scheme.
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://")))
        value.prepend(QLatin1String("http://"));

    const QUrl url(value, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return stripTrailingSlashes(value);

    QString out = url.scheme() + QLatin1String("://") + urlAuthority(url, DefaultPort::Drop);
    const QString path = stripTrailingSlashes(url.path(QUrl::FullyEncoded), 1);
    if (!path.isEmpty() && path != QLatin1String("/"))
        out += path;
    return out;
}

// "/", "?" and "#" are not in the kept set, so "a/b" becomes "a%2Fb" and remains one segment.
QString encodePathSegment(const QString &segment) { return percentEncode(segment, "!$&'()*+,;=:@", false); }

QString encodeQueryComponent(const QString &component) { return percentEncode(component, nullptr, true); }

int defaultPortForScheme(QStringView scheme)
{
    const auto is = [scheme](QLatin1String name) { return scheme.compare(name, Qt::CaseInsensitive) == 0; };
    if (is(QLatin1String("http")) || is(QLatin1String("ws")))
        return 80;
    if (is(QLatin1String("https")) || is(QLatin1String("wss")))
        return 443;
    if (is(QLatin1String("ftp")))
        return 21;
    if (is(QLatin1String("rtsp")))
        return 554;
    // The same value QUrl::port() gives for a missing port, so two portless URLs of an unknown
    // scheme still compare equal in isSameOrigin.
    return -1;
}

QString urlAuthority(const QUrl &url, DefaultPort defaultPort)
{
    QString out;
    const QString userInfo = url.userInfo(QUrl::FullyEncoded);
    if (!userInfo.isEmpty())
        out += userInfo + QLatin1Char('@');
    const QString host = url.host(QUrl::FullyEncoded);
    // QUrl hands IPv6 hosts back without their brackets.
    if (host.contains(QLatin1Char(':')))
        out += QLatin1Char('[') + host + QLatin1Char(']');
    else
        out += host;
    const int port = url.port();
    const bool dropped = defaultPort == DefaultPort::Drop && port == defaultPortForScheme(url.scheme());
    if (port >= 0 && !dropped)
        out += QLatin1Char(':') + QString::number(port);
    return out;
}

QString stripTrailingSlashes(QString text, qsizetype keep)
{
    while (text.size() > keep && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

// Collects raw bytes first and converts them at the end, because one UTF-8 character can span
// several escapes.
QString percentDecode(const QString &text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        // Both digits must lie inside the text; in "a%4" the "%" is copied as it is.
        if (in[i] == '%' && i + 2 < in.size()) {
            const int hi = hexValue(in[i + 1]);
            const int lo = hexValue(in[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.append(char(hi * 16 + lo));
                // Skips the digits, and the loop steps past the "%". Decoded bytes are not looked
                // at again: "%2541" gives "%41", not "A".
                i += 2;
                continue;
            }
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out);
}

QString decodeQueryComponent(QString text)
{
    // Has to come before decoding, or a "+" written as "%2B" would turn into a blank too:
    // "a+b%2Bc" gives "a b+c".
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return percentDecode(text);
}

bool isSameOrigin(const QUrl &a, const QUrl &b)
{
    const auto portOf = [](const QUrl &u) { return u.port(defaultPortForScheme(u.scheme())); };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}
