/*
 * Turns a login reply into an account model, and that model into a session. Reading separates
 * three cases: an object block is read field by field, an absent or null block gives the default
 * model, and a block of another kind throws. The conversion to a session then copies the values
 * and adds the credentials passed in by the caller.
 */
#include "data/models/auth_response_model.h"

#include <limits>
#include <stdexcept>

namespace {

// Connections: -1 when absent or unreadable; a negative count, or one beyond int, is none.
std::optional<int> connectionsOf(const JsonLookup &value)
{
    const qint64 count = parseInt(value, -1);
    // The bound is tested on the 64-bit value, before the narrowing cast: 2147483648 gives none,
    // while 0 stays a real count.
    if (count < 0 || count > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(count);
}

} // namespace

AuthResponseModel AuthResponseModel::fromJson(const JsonValue &json, const QTimeZone &zone)
{
    simdjson::dom::object userInfo;
    JsonValue block;
    if (json.is_object() && json.get_object().value_unsafe()["user_info"].get(block) == simdjson::SUCCESS
        && !block.is_null()) {
        if (!block.is_object())
            throw std::runtime_error("The account block of the login reply is not an object.");
        userInfo = block.get_object().value_unsafe();
    } else {
        // No account block: read every value as none.
        AuthResponseModel model;
        return model;
    }

    AuthResponseModel model;
    model.auth = parseInt(userInfo["auth"], 0) == 1;
    model.status = parseString(userInfo["status"], QStringLiteral("Unknown"));
    model.isTrial = parseBool(userInfo["is_trial"]);
    model.expDate = parseUnixDate(userInfo["exp_date"], zone);
    model.activeConnections = connectionsOf(userInfo["active_cons"]);
    model.maxConnections = connectionsOf(userInfo["max_connections"]);
    return model;
}

AuthSession AuthResponseModel::toEntity(const AuthCredentials &credentials) const
{
    AuthSession session;
    session.credentials = credentials;
    session.status = status;
    session.isTrial = isTrial;
    session.expDate = expDate;
    session.activeConnections = activeConnections;
    session.maxConnections = maxConnections;
    return session;
}
