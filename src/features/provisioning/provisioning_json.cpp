/*
 * Reads loosely typed JSON fields, reporting absent or unusable values as none so that lookups can
 * be chained without checks between them.
 */
#include "features/provisioning/provisioning_json.h"

#include "core/utils/text_utils.h"

JsonLookup provisioningMember(const ProvisioningObject &object, const char *key)
{
    if (!object)
        return JsonLookup(simdjson::NO_SUCH_FIELD);
    return (*object)[key];
}

std::optional<QString> provisioningText(const JsonLookup &lookup)
{
    if (lookup.error() != simdjson::SUCCESS || lookup.value_unsafe().is_null())
        return std::nullopt;
    // Trimming comes before the empty test, so "  " counts as missing and callers try their next
    // key.
    QString text = trimText(jsonTextForm(lookup.value_unsafe()));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<bool> provisioningBool(const JsonLookup &lookup)
{
    if (lookup.error() != simdjson::SUCCESS)
        return std::nullopt;
    const simdjson::dom::element value = lookup.value_unsafe();
    if (value.is_bool())
        return value.get_bool().value_unsafe();
    // Numbers are judged before the word list: the number 2 is true, while the text "2" matches no
    // word and gives none.
    if (value.is_number())
        return value.get_double().value_unsafe() != 0.0;
    const std::optional<QString> text = provisioningText(lookup);
    if (!text)
        return std::nullopt;
    const QString lower = lowerText(*text);
    if (lower == u"true" || lower == u"1" || lower == u"yes" || lower == u"ok")
        return true;
    if (lower == u"false" || lower == u"0" || lower == u"no")
        return false;
    return std::nullopt;
}
