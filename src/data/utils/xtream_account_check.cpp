#include "data/utils/xtream_account_check.h"

#include "core/errors/app_exception.h"
#include "core/utils/text_utils.h"

void throwIfXtreamAuthInvalid(const JsonValue &reply)
{
    simdjson::dom::object object;
    JsonValue userInfoValue;
    simdjson::dom::object userInfo;
    if (reply.get_object().get(object) != simdjson::SUCCESS
        || object["user_info"].get(userInfoValue) != simdjson::SUCCESS
        || userInfoValue.get_object().get(userInfo) != simdjson::SUCCESS)
        return;
    // A missing, unreadable or boolean "auth" counts as 0.
    if (parseInt(userInfo["auth"], 0) == 0)
        throw InvalidCredentialsException();
    // Servers pad or capitalise the status ("Expired "): compare it trimmed and in lower case.
    const QString status = lowerText(trimText(parseString(userInfo["status"])));
    if (status == QLatin1String("expired") || status == QLatin1String("disabled") || status == QLatin1String("banned"))
        throw ExpiredAccountException();
}

std::optional<simdjson::dom::array> xtreamReplyItems(const XtreamResponseBody &body)
{
    const std::optional<JsonValue> value = body.value();
    if (!value)
        throw ParsingException();
    if (value->is_object())
        throwIfXtreamAuthInvalid(*value);
    simdjson::dom::array items;
    if (value->get_array().get(items) != simdjson::SUCCESS)
        return std::nullopt;
    return items;
}
