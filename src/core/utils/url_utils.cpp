#include "core/utils/url_utils.h"

#include "core/utils/text_utils.h"

#include <QUrl>

#include <cstring>

namespace {

QString stripTrailingSlashes(QString text, qsizetype keep = 0)
{
    while (text.size() > keep && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~';
}

QString percentEncode(const QString& text, const char* keep, bool spaceAsPlus)
{
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size());
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : utf8) {
        const auto byte = static_cast<unsigned char>(ch);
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

QString normalizeBaseUrl(const QString& text)
{
    QString value = trimText(text);
    if (value.isEmpty())
        return {};
    const QString lower = lowerText(value);
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://")))
        value.prepend(QLatin1String("http://"));

    const QUrl url(value, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return stripTrailingSlashes(value);

    const QString scheme = url.scheme();
    QString out = scheme + QLatin1String("://");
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
    const bool defaultPort = (scheme == QLatin1String("http") && port == 80)
        || (scheme == QLatin1String("https") && port == 443);
    if (port >= 0 && !defaultPort)
        out += QLatin1Char(':') + QString::number(port);
    const QString path = stripTrailingSlashes(url.path(QUrl::FullyEncoded), 1);
    if (!path.isEmpty() && path != QLatin1String("/"))
        out += path;
    return out;
}

QString encodePathSegment(const QString& segment)
{
    return percentEncode(segment, "!$&'()*+,;=:@", false);
}

QString encodeQueryComponent(const QString& component)
{
    return percentEncode(component, nullptr, true);
}
