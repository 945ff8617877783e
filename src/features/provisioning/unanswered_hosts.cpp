/*
 * Remembers silent servers by origin, so one mark covers all paths.
 */
#include "features/provisioning/unanswered_hosts.h"

#include <QUrl>

QString UnansweredHosts::originOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // An https URL without a port gets 443 and so matches one that spells it out.
    const int port = url.port(scheme == u"https" ? 443 : 80);
    return scheme + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') + QString::number(port);
}

void UnansweredHosts::markSilent(const QUrl &url)
{
    if (!url.host().isEmpty())
        m_origins.insert(originOf(url));
}

bool UnansweredHosts::isSilent(const QUrl &url) const { return m_origins.contains(originOf(url)); }
