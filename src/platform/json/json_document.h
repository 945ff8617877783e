#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCoro/QCoroTask>
#include <QString>

#include <simdjson.h>

#include <exception>
#include <memory>
#include <string_view>

// A JSON text that could not be parsed. `offset` is unknown (-1) unless the parser names one.
class JsonParseException : public std::exception {
public:
    explicit JsonParseException(QString message);

    [[nodiscard]] const char *what() const noexcept override { return m_what.constData(); }
    [[nodiscard]] QString message() const { return m_message; }

private:
    QString m_message;
    QByteArray m_what;
};

// One parsed JSON text.
//
// Lifetime: the document owns the simdjson parser that holds the parsed tape and the unescaped
// strings. Every simdjson::dom::element, array, object and std::string_view obtained from
// root() points into that parser and stays valid only while at least one copy of this
// JsonDocument is alive. Copies are cheap and share the same parse (the parsed data is never
// modified). Keep a JsonDocument (not just an element) wherever parsed values outlive the
// function that parsed them, or convert what you need to Qt types first.
//
// Threading: a document may be handed between threads; reading it from several threads at once
// is safe because nothing mutates it after parsing.
//
// Member order and the integer/real split are those of the text: iterate objects with
// simdjson's object iteration; element.type() tells INT64, UINT64 and DOUBLE apart.
class JsonDocument {
public:
    // Texts of at least this many bytes are parsed on a worker thread by parseAsync.
    static constexpr qsizetype kWorkerThreshold = 51200;

    // An empty document: isNull() is true and root() must not be called.
    JsonDocument() = default;

    // Parses any JSON text, top-level scalars included. Throws JsonParseException.
    [[nodiscard]] static JsonDocument parse(QByteArrayView text);

    // Like parse, but a text of kWorkerThreshold bytes or more (by `declaredLength` when it is
    // not negative, otherwise by its size) is parsed on a QtConcurrent worker; the coroutine
    // resumes on the caller's thread either way. Throws JsonParseException there.
    [[nodiscard]] static QCoro::Task<JsonDocument> parseAsync(QByteArray text, qint64 declaredLength = -1);

    [[nodiscard]] bool isNull() const { return !m_data; }
    [[nodiscard]] simdjson::dom::element root() const;

private:
    struct Data;
    explicit JsonDocument(std::shared_ptr<const Data> data)
        : m_data(std::move(data))
    {}
    std::shared_ptr<const Data> m_data;
};

// UTF-8 bytes from simdjson as a QString.
[[nodiscard]] inline QString jsonToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The text form of a JSON value: a string is its own text; integers print without a point;
// a real prints in its shortest form and keeps ".0" when integral ("7.0"); booleans print as
// "true"/"false", null as "null"; arrays and objects as compact JSON.
[[nodiscard]] QString jsonValueText(simdjson::dom::element value);

// The shortest text of a real that reads back to the same value, "7.0" for an integral one.
[[nodiscard]] QString jsonRealText(double value);
