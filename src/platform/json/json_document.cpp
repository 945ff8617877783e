#include "platform/json/json_document.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <charconv>
#include <cmath>

JsonParseException::JsonParseException(QString message)
    : m_message(std::move(message))
    , m_what(m_message.toUtf8())
{}

struct JsonDocument::Data {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
};

namespace {

// The outcome of a worker-thread parse, carried back to the caller's thread, where the
// exception is thrown (exceptions must not cross QFuture unless they derive from QException).
struct ParseOutcome {
    JsonDocument document;
    QString error;
    bool ok = false;
};

// Worker thread: touches only its own copy of the bytes and the new parser.
QFuture<ParseOutcome> startWorkerParse(QByteArray bytes)
{
    return QtConcurrent::run([bytes = std::move(bytes)]() {
        ParseOutcome out;
        try {
            out.document = JsonDocument::parse(bytes);
            out.ok = true;
        } catch (const JsonParseException &e) {
            out.error = e.message();
        } catch (const std::exception &e) {
            out.error = QString::fromUtf8(e.what());
        }
        return out;
    });
}

} // namespace

JsonDocument JsonDocument::parse(QByteArrayView text)
{
    auto data = std::make_shared<Data>();
    // The parser copies the text into its own padded buffer; strings are unescaped into the
    // parser's own storage, so the document does not need the input afterwards.
    // An empty view may have no data pointer at all; the parser copies from it even when empty.
    static const char kEmpty[1] = {};
    const char *bytes = text.data() ? text.data() : kEmpty;
    const auto result = data->parser.parse(bytes, static_cast<size_t>(text.size()));
    if (result.error() != simdjson::SUCCESS) {
        throw JsonParseException(
            QStringLiteral("Invalid JSON: %1").arg(QString::fromUtf8(simdjson::error_message(result.error()))));
    }
    data->root = result.value_unsafe();
    return JsonDocument(std::move(data));
}

QCoro::Task<JsonDocument> JsonDocument::parseAsync(QByteArray text, qint64 declaredLength)
{
    const qint64 length = declaredLength >= 0 ? declaredLength : text.size();
    if (length < kWorkerThreshold) {
        co_return parse(text);
    }
    // The future is made outside the co_await expression: GCC 12 mishandles lambda
    // temporaries inside co_await (destroys captures twice).
    QFuture<ParseOutcome> future = startWorkerParse(std::move(text));
    const ParseOutcome outcome = co_await future;
    if (!outcome.ok) {
        throw JsonParseException(outcome.error);
    }
    co_return outcome.document;
}

simdjson::dom::element JsonDocument::root() const
{
    Q_ASSERT(m_data);
    return m_data->root;
}

QString jsonRealText(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    }
    char buffer[64];
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e21)) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        QString text = QString::fromLatin1(buffer, r.ptr - buffer);
        if (!text.contains(QLatin1Char('.'))) {
            text += QStringLiteral(".0");
        }
        return text;
    }
    // Exponent form as "1e+21" / "1.5e-7": no leading zeros in the exponent, explicit sign.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer, r.ptr - buffer);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        QChar sign = QLatin1Char('+');
        if (!exponent.isEmpty() && (exponent[0] == QLatin1Char('+') || exponent[0] == QLatin1Char('-'))) {
            sign = exponent[0];
            exponent.remove(0, 1);
        }
        while (exponent.size() > 1 && exponent[0] == QLatin1Char('0')) {
            exponent.remove(0, 1);
        }
        text = mantissa + QLatin1Char('e') + sign + exponent;
    }
    return text;
}

QString jsonValueText(simdjson::dom::element value)
{
    switch (value.type()) {
    case simdjson::dom::element_type::STRING: return jsonToQString(value.get_string().value_unsafe());
    case simdjson::dom::element_type::INT64: return QString::number(value.get_int64().value_unsafe());
    case simdjson::dom::element_type::UINT64: return QString::number(value.get_uint64().value_unsafe());
    case simdjson::dom::element_type::DOUBLE: return jsonRealText(value.get_double().value_unsafe());
    case simdjson::dom::element_type::BOOL:
        return value.get_bool().value_unsafe() ? QStringLiteral("true") : QStringLiteral("false");
    case simdjson::dom::element_type::NULL_VALUE: return QStringLiteral("null");
    case simdjson::dom::element_type::ARRAY:
    case simdjson::dom::element_type::OBJECT: break;
    }
    const std::string compact = simdjson::to_string(value);
    return QString::fromUtf8(compact.data(), static_cast<qsizetype>(compact.size()));
}
