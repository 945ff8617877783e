/*
 * Appends JSON text to one byte buffer while a stack of open containers decides the punctuation.
 * Every value, containers included, passes through beforeValue, which writes the comma between
 * array items or uses up the pending key. Between object members the comma comes from key instead.
 * Parsed elements are copied by walking them and replaying the same calls.
 */
#include "platform/json/json_writer.h"

#include "platform/json/json_document.h"

#include <cmath>

// Call it exactly once per value, before its first byte. For [1,2] the first call finds hasItems
// false and only sets it; the second writes the comma.
void JsonWriter::beforeValue()
{
    if (m_levels.isEmpty()) {
        Q_ASSERT_X(!m_rootWritten, "JsonWriter", "more than one top-level value");
        m_rootWritten = true;
        return;
    }
    Level &level = m_levels.last();
    if (level.isObject) {
        Q_ASSERT_X(level.keyPending, "JsonWriter", "object member without a key");
        level.keyPending = false;
        return;
    }
    if (level.hasItems) {
        m_out += ',';
    }
    level.hasItems = true;
}

JsonWriter &JsonWriter::beginObject()
{
    // Must precede the append: it updates the enclosing level, which is no longer last once the
    // new one is pushed.
    beforeValue();
    m_out += '{';
    m_levels.append(Level{true, false, false});
    return *this;
}

JsonWriter &JsonWriter::endObject()
{
    Q_ASSERT(!m_levels.isEmpty() && m_levels.last().isObject && !m_levels.last().keyPending);
    // The parent's flags were set when this object was opened, so popping is enough for the next
    // sibling to get its comma.
    m_levels.removeLast();
    m_out += '}';
    return *this;
}

JsonWriter &JsonWriter::beginArray()
{
    beforeValue();
    m_out += '[';
    m_levels.append(Level{false, false, false});
    return *this;
}

JsonWriter &JsonWriter::endArray()
{
    Q_ASSERT(!m_levels.isEmpty() && !m_levels.last().isObject);
    m_levels.removeLast();
    m_out += ']';
    return *this;
}

JsonWriter &JsonWriter::key(QStringView name)
{
    Q_ASSERT(!m_levels.isEmpty() && m_levels.last().isObject && !m_levels.last().keyPending);
    Level &level = m_levels.last();
    if (level.hasItems) {
        m_out += ',';
    }
    level.hasItems = true;
    level.keyPending = true;
    appendEscaped(name);
    m_out += ':';
    return *this;
}

JsonWriter &JsonWriter::value(QStringView text)
{
    beforeValue();
    appendEscaped(text);
    return *this;
}

JsonWriter &JsonWriter::value(qint64 number)
{
    beforeValue();
    m_out += QByteArray::number(number);
    return *this;
}

JsonWriter &JsonWriter::value(double number)
{
    beforeValue();
    if (!std::isfinite(number)) {
        m_out += "null";
    } else {
        m_out += jsonRealText(number).toLatin1();
    }
    return *this;
}

JsonWriter &JsonWriter::value(bool flag)
{
    beforeValue();
    m_out += flag ? "true" : "false";
    return *this;
}

JsonWriter &JsonWriter::nullValue()
{
    beforeValue();
    m_out += "null";
    return *this;
}

JsonWriter &JsonWriter::value(simdjson::dom::element element)
{
    // The type is settled by the switch, which is why each case may take its value without an
    // error check.
    switch (element.type()) {
    case simdjson::dom::element_type::ARRAY: {
        beginArray();
        for (simdjson::dom::element item : simdjson::dom::array(element.get_array().value_unsafe())) {
            value(item);
        }
        return endArray();
    }
    case simdjson::dom::element_type::OBJECT: {
        beginObject();
        for (const auto field : simdjson::dom::object(element.get_object().value_unsafe())) {
            // Repeated names are not merged: a key that occurs twice is written twice.
            key(jsonToQString(field.key));
            value(field.value);
        }
        return endObject();
    }
    case simdjson::dom::element_type::STRING: return value(jsonToQString(element.get_string().value_unsafe()));
    case simdjson::dom::element_type::INT64: return value(static_cast<qint64>(element.get_int64().value_unsafe()));
    case simdjson::dom::element_type::UINT64:
        // Written here because a cast to qint64 would turn values above its maximum negative:
        // 18446744073709551615 would come out as -1.
        beforeValue();
        m_out += QByteArray::number(static_cast<quint64>(element.get_uint64().value_unsafe()));
        return *this;
    case simdjson::dom::element_type::DOUBLE: return value(element.get_double().value_unsafe());
    case simdjson::dom::element_type::BOOL: return value(element.get_bool().value_unsafe());
    case simdjson::dom::element_type::NULL_VALUE: return nullValue();
    }
    return nullValue();
}

QByteArray JsonWriter::quoted(QStringView text)
{
    JsonWriter w;
    w.value(text);
    return w.toUtf8();
}

void JsonWriter::appendEscaped(QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    m_out += '"';
    // Escaping byte by byte cannot split a character, since every byte of a multi-byte UTF-8
    // sequence is 0x80 or above and falls through to the plain append.
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Where char is signed, those bytes would be negative, pass the test for control
        // characters and index hex out of range.
        const auto u = static_cast<unsigned char>(c);
        switch (u) {
        case '"': m_out += "\\\""; break;
        case '\\': m_out += "\\\\"; break;
        case '\b': m_out += "\\b"; break;
        case '\f': m_out += "\\f"; break;
        case '\n': m_out += "\\n"; break;
        case '\r': m_out += "\\r"; break;
        case '\t': m_out += "\\t"; break;
        default:
            if (u < 0x20 || u == 0x7f) {
                m_out += "\\u00";
                m_out += hex[u >> 4];
                m_out += hex[u & 0xf];
            } else {
                m_out += c;
            }
        }
    }
    m_out += '"';
}
