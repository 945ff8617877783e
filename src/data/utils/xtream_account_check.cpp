/*
 * Prepares player-API replies for reading: a refused login becomes an exception, and a list sent
 * as a numbered object becomes a real array. xtreamReplyItems unwraps first, because that replaces
 * body.json, and then tests for a refused login only if the reply is still an object.
 */
#include "data/utils/xtream_account_check.h"

#include "core/errors/app_exception.h"
#include "core/utils/text_utils.h"

#include <algorithm>
#include <string>
#include <string_view>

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
    // Any other status passes, including a missing one, as long as "auth" is not 0.
    if (status == QLatin1String("expired") || status == QLatin1String("disabled") || status == QLatin1String("banned"))
        throw ExpiredAccountException();
}

bool unwrapXtreamNumberedList(XtreamResponseBody &body)
{
    const std::optional<JsonValue> value = body.value();
    simdjson::dom::object object;
    if (!value || value->get_object().get(object) != simdjson::SUCCESS || object.size() == 0)
        return false;
    // One key that is not one to nine digits leaves the reply untouched, so an object holding
    // "user_info" is never flattened.
    for (const auto field : object) {
        const std::string_view key = field.key;
        if (key.empty() || key.size() > 9
            || !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
    }
    // {"0":{"id":5},"1":{"id":6}} becomes [{"id":5},{"id":6}]. Key values are not compared, so
    // gaps are allowed.
    std::string list = "[";
    for (const auto field : object) {
        if (list.size() > 1)
            list += ',';
        list += simdjson::to_string(field.value);
    }
    list += ']';
    // Replaced only after the loop, since the fields are read from the old document.
    body.json = JsonDocument::parse(QByteArrayView(list.data(), qsizetype(list.size())));
    return true;
}

std::optional<simdjson::dom::array> xtreamReplyItems(XtreamResponseBody &body)
{
    if (!body.value())
        throw ParsingException();
    unwrapXtreamNumberedList(body);
    // Read again because unwrapping may have replaced the document behind the earlier value.
    const std::optional<JsonValue> value = body.value();
    if (value->is_object())
        throwIfXtreamAuthInvalid(*value);
    simdjson::dom::array items;
    if (value->get_array().get(items) != simdjson::SUCCESS)
        return std::nullopt;
    return items;
}
