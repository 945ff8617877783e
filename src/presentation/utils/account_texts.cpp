/*
 * Formats dates for display and turns a pasted playlist link into form fields. The link parser
 * runs first. Usable credentials end the work there; otherwise the result carries a message and,
 * when a server was detected, its address cut down by serverPartOf.
 */
#include "presentation/utils/account_texts.h"

#include "presentation/utils/xtream_credentials_parser.h"

#include <QUrl>

QString formatCompactDateTime(const QDateTime &date)
{
    const QDate local = date.toLocalTime().date();
    return QStringLiteral("%1-%2-%3")
        .arg(local.year(), 4, 10, QLatin1Char('0'))
        .arg(local.month(), 2, 10, QLatin1Char('0'))
        .arg(local.day(), 2, 10, QLatin1Char('0'));
}

QString serverPartOf(const QString &address)
{
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    QUrl server;
    server.setScheme(url.scheme());
    server.setHost(url.host());
    // QUrl gives -1 for an address without an explicit port, and setting -1 leaves the port out of
    // the result.
    server.setPort(url.port());
    return server.toString();
}

M3uLinkFields readM3uLinkFields(const QString &link, const TranslationMap &map)
{
    const XtreamCredentialsParseResult parsed = parseXtreamCredentialsFromM3uUrl(link);
    M3uLinkFields fields;
    // Credentials that were parsed but are not valid take the error path below, so they never
    // reach the form.
    if (parsed.credentials && parsed.credentials->isValid()) {
        fields.credentials = parsed.credentials;
        return fields;
    }
    const QString reason =
        parsed.errorMessage && !parsed.errorMessage->isEmpty()
            ? *parsed.errorMessage
            : lookupTranslation(map, QStringLiteral("invalid_m3u_url"), QStringLiteral("Invalid M3U URL."));
    // The link may carry a user name, a token or a path: only its server part is kept.
    fields.detectedServer = parsed.hasDetectedBaseUrl() ? serverPartOf(*parsed.detectedBaseUrl) : QString();
    // Tests the reduced address, not the parse result: a detected address without a host comes
    // back empty, and the autofill hint would then be untrue.
    fields.message = fields.detectedServer.isEmpty()
                         ? reason
                         : reason + QLatin1Char(' ')
                               + lookupTranslation(map, QStringLiteral("server_url_autofill_hint"),
                                                   QStringLiteral("Server URL was filled automatically. Enter "
                                                                  "username and password."));
    return fields;
}
