#pragma once

#include "domain/entities/auth_credentials.h"
#include "domain/entities/xtream_source.h"

#include <QDateTime>
#include <QString>
#include <optional>

// A signed-in Xtream account with the facts the server reported at login.
struct AuthSession {
    AuthCredentials credentials;
    QString status = QStringLiteral("Unknown");
    bool isTrial = false;
    std::optional<QDateTime> expDate;
    std::optional<int> activeConnections;
    std::optional<int> maxConnections;

    // The session does not hold the source: the caller records it on the device itself.
    [[nodiscard]] AuthSession copyWith(std::optional<XtreamSource> source = std::nullopt) const
    {
        Q_UNUSED(source);
        return *this;
    }
};
