#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QList>

#include <optional>

#include <simdjson.h>

// A small streaming JSON writer for stored records: object members come out in the order they
// are written, strings are escaped (quotes, backslash, control characters) with everything
// else written as UTF-8, integers without a point and reals with one ("7.0").
//
//   JsonWriter w;
//   w.beginObject().key(u"id").value(qint64(7)).key(u"title").value(title).endObject();
//   QByteArray bytes = w.toUtf8();
//
// Misuse (a value where a key is due, unbalanced ends) is a programming error (asserted).
class JsonWriter {
public:
    JsonWriter &beginObject();
    JsonWriter &endObject();
    JsonWriter &beginArray();
    JsonWriter &endArray();

    JsonWriter &key(QStringView name);

    JsonWriter &value(QStringView text);
    JsonWriter &value(const QString &text) { return value(QStringView(text)); }
    JsonWriter &value(const char16_t *text) { return value(QStringView(text)); }
    // UTF-8 text (without this a literal would convert to bool).
    JsonWriter &value(const char *utf8) { return value(QString::fromUtf8(utf8)); }
    JsonWriter &value(qint64 number);
    JsonWriter &value(int number) { return value(static_cast<qint64>(number)); }
    JsonWriter &value(double number); // NaN and infinities are written as null
    JsonWriter &value(bool flag);
    JsonWriter &nullValue();
    // Copies a parsed value as it is (kinds of numbers kept).
    JsonWriter &value(simdjson::dom::element element);

    // None is written as null.
    template <typename T>
    JsonWriter &value(const std::optional<T> &v)
    {
        return v ? value(*v) : nullValue();
    }

    // key(name) followed by value(v), for brevity.
    template <typename T>
    JsonWriter &member(QStringView name, const T &v)
    {
        key(name);
        return value(v);
    }

    [[nodiscard]] QByteArray toUtf8() const { return m_out; }
    [[nodiscard]] QString toString() const { return QString::fromUtf8(m_out); }

    // The JSON text of one string value, quotes included.
    [[nodiscard]] static QByteArray quoted(QStringView text);

private:
    void beforeValue();
    void appendEscaped(QStringView text);

    struct Level {
        bool isObject = false;
        bool hasItems = false;
        bool keyPending = false;
    };
    QByteArray m_out;
    QList<Level> m_levels;
    bool m_rootWritten = false;
};
