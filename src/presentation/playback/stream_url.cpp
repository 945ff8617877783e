/*
 * Turns text into a URL with a scheme, trying it strictly as given and then percent-encoded.
 */
#include "presentation/playback/stream_url.h"

QUrl parseStreamUrl(const QString &text)
{
    const QUrl direct(text, QUrl::StrictMode);
    if (direct.isValid() && !direct.scheme().isEmpty())
        return direct;
    // Reserved characters stay; everything else (blanks, "%", non-ASCII, ...) is encoded.
    const QByteArray encoded = QUrl::toPercentEncoding(text, "!#$&'()*+,-./:;=?@_~[]");
    // Existing escapes were encoded again: "a%20b c" has become "a%2520b%20c" here.
    const QUrl fromEncoded = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (fromEncoded.isValid() && !fromEncoded.scheme().isEmpty())
        return fromEncoded;
    throw StreamUrlFormatError();
}
