#pragma once

#include <QSet>
#include <QString>

class QUrl;

// The provisioning servers that took a request and let it run out of time during this run. The
// start-up asks the same servers several times in a row (the device playlist, then up to eight
// paths per server for managed credentials); a server that has already stayed silent is not
// waited on again. UI thread only.
class UnansweredHosts {
public:
    void markSilent(const QUrl &url);
    [[nodiscard]] bool isSilent(const QUrl &url) const;

    // "scheme://host:port" in lower case, the port filled in from the scheme.
    [[nodiscard]] static QString originOf(const QUrl &url);

private:
    QSet<QString> m_origins;
};
