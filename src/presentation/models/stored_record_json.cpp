/*
 * Reads single members out of a parsed JSON object and writes optional texts back. The strict
 * readers answer a missing or null member with a default and a wrong kind with none, so a caller
 * can tell "not stored" from "unreadable".
 */
#include "presentation/models/stored_record_json.h"

#include "core/utils/parsing_utils.h"
#include "platform/json/json_document.h"
#include "platform/json/json_writer.h"

#include <cmath>

namespace StoredRecordJson {

std::optional<qint64> readInteger(const simdjson::dom::object &object, std::string_view key)
{
    const auto member = object.at_key(key);
    if (member.error() || member.value_unsafe().is_null())
        return qint64(0);
    const simdjson::dom::element value = member.value_unsafe();
    switch (value.type()) {
    case simdjson::dom::element_type::INT64: return qint64(value.get_int64().value_unsafe());
    // simdjson uses UINT64 only for integers above the signed range, so such a value fails the
    // check below. A fraction loses its decimals: 12.9 gives 12 and -12.9 gives -12.
    case simdjson::dom::element_type::UINT64:
    case simdjson::dom::element_type::DOUBLE: {
        // Same bounds as the server readers: nothing outside 64 bits is a usable stored value.
        const double d = std::trunc(value.get_double().value_unsafe());
        // The upper bound is 2^63, which a double holds exactly, unlike the largest qint64. It is
        // excluded while -2^63 is allowed; casting a value outside this range would be undefined.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            return std::nullopt;
        return qint64(d);
    }
    default: return std::nullopt;
    }
}

std::optional<QString> readText(const simdjson::dom::object &object, std::string_view key)
{
    const auto member = object.at_key(key);
    if (member.error() || member.value_unsafe().is_null())
        return QString();
    const simdjson::dom::element value = member.value_unsafe();
    // No conversion here: the number 5 gives none, while readOptionalText would return its text
    // form.
    if (!value.is_string())
        return std::nullopt;
    return jsonToQString(value.get_string().value_unsafe());
}

std::optional<QString> readOptionalText(const simdjson::dom::object &object, std::string_view key)
{
    const auto member = object.at_key(key);
    if (member.error() || member.value_unsafe().is_null())
        return std::nullopt;
    return jsonTextForm(member.value_unsafe());
}

void writeOptionalText(JsonWriter &writer, QStringView key, const std::optional<QString> &value)
{
    // The key is written even without a value; the resulting null reads back as none.
    writer.key(key);
    if (value)
        writer.value(*value);
    else
        writer.nullValue();
}

} // namespace StoredRecordJson
