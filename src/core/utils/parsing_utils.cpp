/*
 * Converts loosely typed JSON fields into strings, integers, booleans and dates, for servers that
 * send the same field as a number in one reply and as text in another. The parse functions take a
 * lookup result and, instead of reporting an error, return a fallback, false or no value when the
 * field is missing or unusable. parseString and parseBool work on the text form from jsonTextForm;
 * parseInt reads numbers directly and passes harder strings to parseDecimalInteger; parseUnixDate
 * builds on parseInt.
 */
#include "core/utils/parsing_utils.h"

#include "core/utils/text_utils.h"
#include "platform/json/json_document.h"

#include <cmath>
#include <limits>

namespace {

// Reals at or beyond ±2^63 do not fit qint64.
constexpr double kInt64Bound = 9223372036854775808.0;
// The largest moment QDateTime and the surrounding code can represent: 8.64e12 s after the epoch.
constexpr qint64 kMaxEpochSeconds = 8640000000000LL;

// Writes a readable form, not JSON: strings are neither quoted nor escaped at any depth, so
// {"a":[1,"b"]} becomes {a: [1, b]}. The result cannot be parsed back.
void appendTextForm(QString &out, const JsonValue &value)
{
    using simdjson::dom::element_type;
    switch (value.type()) {
    case element_type::INT64: out += QString::number(int64_t(value)); break;
    case element_type::UINT64: out += QString::number(quint64(uint64_t(value))); break;
    case element_type::DOUBLE: out += jsonRealText(double(value)); break;
    case element_type::BOOL: out += bool(value) ? QLatin1String("true") : QLatin1String("false"); break;
    case element_type::NULL_VALUE: out += QLatin1String("null"); break;
    case element_type::STRING: {
        const std::string_view s(value);
        out += QString::fromUtf8(s.data(), qsizetype(s.size()));
        break;
    }
    case element_type::ARRAY: {
        out += QLatin1Char('[');
        bool first = true;
        for (const JsonValue item : simdjson::dom::array(value)) {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            appendTextForm(out, item);
        }
        out += QLatin1Char(']');
        break;
    }
    case element_type::OBJECT: {
        out += QLatin1Char('{');
        bool first = true;
        for (const auto field : simdjson::dom::object(value)) {
            if (!first)
                out += QLatin1String(", ");
            first = false;
            out += QString::fromUtf8(field.key.data(), qsizetype(field.key.size()));
            out += QLatin1String(": ");
            appendTextForm(out, field.value);
        }
        out += QLatin1Char('}');
        break;
    }
    }
}

} // namespace

QString jsonTextForm(const JsonValue &value)
{
    QString out;
    appendTextForm(out, value);
    return out;
}

std::optional<qint64> parseDecimalInteger(const QString &text)
{
    const QString t = trimText(text);
    if (t.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (t.at(0) == QLatin1Char('+') || t.at(0) == QLatin1Char('-')) {
        negative = t.at(0) == QLatin1Char('-');
        ++i;
    }
    // A sign alone is not a number.
    if (i >= t.size())
        return std::nullopt;
    // Accumulate as a negative number so that the minimum value fits.
    qint64 acc = 0;
    constexpr qint64 minValue = std::numeric_limits<qint64>::min();
    for (; i < t.size(); ++i) {
        const char16_t c = t.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int d = c - u'0';
        // Tests before multiplying, so acc never overflows. Division truncates towards zero: with
        // acc at -922337203685477580, a next digit 8 gives the limit -922337203685477580 and
        // passes, reaching the minimum exactly; a 9 gives -922337203685477579 and is rejected.
        if (acc < (minValue + d) / 10)
            return std::nullopt;
        acc = acc * 10 - d;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so "9223372036854775808" is refused while the
        // same digits after a minus sign are accepted.
        if (acc == minValue)
            return std::nullopt;
        return -acc;
    }
    return acc;
}

QString parseString(const JsonLookup &value, const QString &fallback)
{
    if (value.error())
        return fallback;
    const QString text = jsonTextForm(value.value_unsafe());
    // Catches a JSON null and also the string "null". An empty string is kept and does not give
    // the fallback.
    if (text == QLatin1String("null"))
        return fallback;
    return text;
}

qint64 parseInt(const JsonLookup &value, qint64 fallback)
{
    if (value.error())
        return fallback;
    const JsonValue v = value.value_unsafe();
    using simdjson::dom::element_type;
    switch (v.type()) {
    case element_type::INT64: return int64_t(v);
    case element_type::UINT64: {
        const uint64_t u(v);
        if (u > uint64_t(std::numeric_limits<qint64>::max()))
            return fallback;
        return qint64(u);
    }
    case element_type::DOUBLE: {
        // Drops the fraction towards zero, 3.9 to 3 and -3.9 to -3. The range test must precede
        // the cast, which is undefined for values that do not fit; -2^63 itself still fits, 2^63
        // does not.
        const double d = std::trunc(double(v));
        if (!std::isfinite(d) || d >= kInt64Bound || d < -kInt64Bound)
            return fallback;
        return qint64(d);
    }
    case element_type::STRING: {
        const std::string_view s(v);
        // Plain digits, as most servers send ids, need no QString.
        if (!s.empty() && s.size() <= 18) {
            // Eighteen digits reach at most 999999999999999999, below the qint64 maximum, so this
            // loop needs no overflow test. Signs, spaces and longer texts go to
            // parseDecimalInteger.
            qint64 n = 0;
            bool digits = true;
            for (const char c : s) {
                if (c < '0' || c > '9') {
                    digits = false;
                    break;
                }
                n = n * 10 + (c - '0');
            }
            if (digits)
                return n;
        }
        return parseDecimalInteger(QString::fromUtf8(s.data(), qsizetype(s.size()))).value_or(fallback);
    }
    default: return fallback;
    }
}

bool parseBool(const JsonLookup &value)
{
    if (value.error())
        return false;
    const JsonValue v = value.value_unsafe();
    if (v.is_bool())
        return bool(v);
    // Numbers and strings are compared alike: 1, "1" and "TRUE" are true, while 2, "yes" and null
    // are false.
    const QString text = lowerText(jsonTextForm(v));
    return text == QLatin1String("1") || text == QLatin1String("true");
}

std::optional<QDateTime> parseUnixDate(const JsonLookup &value, const QTimeZone &zone)
{
    // With 0 as the fallback, a missing or unreadable field fails the same test as a zero or
    // negative time and gives no date. The zone changes how the moment is expressed, not the
    // moment.
    const qint64 seconds = parseInt(value, 0);
    if (seconds < 1 || seconds > kMaxEpochSeconds)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(seconds, zone);
}
