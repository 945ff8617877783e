#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>
#include <simdjson.h>

// Lenient readers of server JSON values. "None" is a missing value: pass the result of a member
// look-up (obj["key"]) directly; a failed look-up reads as none. All readers never throw.
using JsonValue = simdjson::dom::element;
using JsonLookup = simdjson::simdjson_result<simdjson::dom::element>;

// The text form of a JSON value: integers in decimal, reals in their shortest exact form with at
// least one digit after the point ("7.0"), "true"/"false", "null", texts as they are, lists as
// "[a, b]" and objects as "{key: value, k2: v2}".
[[nodiscard]] QString jsonTextForm(const JsonValue &value);

// Fallback for none and for a text form of exactly "null"; otherwise the text form, untrimmed.
[[nodiscard]] QString parseString(const JsonLookup &value, const QString &fallback = QString());
// Integers as they are, decimal texts (optional sign, surrounding white space), reals truncated
// toward zero; anything else, and anything outside the 64-bit range, gives the fallback.
[[nodiscard]] qint64 parseInt(const JsonLookup &value, qint64 fallback = 0);
// Booleans as they are; otherwise true when the lower-cased text form is "1" or "true".
[[nodiscard]] bool parseBool(const JsonLookup &value);
// parseInt seconds since the Unix epoch in the given zone; below 1, or beyond the representable
// range, gives none.
[[nodiscard]] std::optional<QDateTime> parseUnixDate(const JsonLookup &value,
                                                     const QTimeZone &zone = QTimeZone::systemTimeZone());

// The same readers for a value at hand.
[[nodiscard]] inline QString parseString(JsonValue value, const QString &fallback = QString())
{
    return parseString(JsonLookup(std::move(value)), fallback);
}
[[nodiscard]] inline qint64 parseInt(JsonValue value, qint64 fallback = 0)
{
    return parseInt(JsonLookup(std::move(value)), fallback);
}
[[nodiscard]] inline bool parseBool(JsonValue value) { return parseBool(JsonLookup(std::move(value))); }
[[nodiscard]] inline std::optional<QDateTime> parseUnixDate(JsonValue value,
                                                            const QTimeZone &zone = QTimeZone::systemTimeZone())
{
    return parseUnixDate(JsonLookup(std::move(value)), zone);
}

// The integer a decimal text holds (optional sign, surrounding white space); none otherwise or
// on overflow.
[[nodiscard]] std::optional<qint64> parseDecimalInteger(const QString &text);
