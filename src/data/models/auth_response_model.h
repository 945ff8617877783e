#pragma once

#include "core/utils/parsing_utils.h"
#include "domain/entities/auth_credentials.h"
#include "domain/entities/auth_session.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

// The account block ("user_info") of a login reply.
struct AuthResponseModel {
    // True when "auth" reads as the integer 1.
    bool auth = false;
    QString status = QStringLiteral("Unknown");
    bool isTrial = false;
    std::optional<QDateTime> expDate;
    std::optional<int> activeConnections;
    std::optional<int> maxConnections;

    // A "user_info" that is present but neither an object nor null throws std::runtime_error:
    // the login fails with a general error, outside the AppException family. `zone` is where
    // the expiry moment is shown.
    [[nodiscard]] static AuthResponseModel fromJson(const JsonValue &json,
                                                    const QTimeZone &zone = QTimeZone::systemTimeZone());

    [[nodiscard]] AuthSession toEntity(const AuthCredentials &credentials) const;
};
