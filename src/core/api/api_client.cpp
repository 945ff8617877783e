/*
 * Builds the JSON client for the provisioning server and turns its traffic into redacted records.
 * The ApiClient constructor creates one interceptor, sets up the engine and registers the
 * interceptor with it, so a sink set later through diagnostics() takes effect without rebuilding
 * the client. For a request, reply or failure, the interceptor converts headers, query and body to
 * QVariant trees, passes them through redact and hands the record to the sink with a masked title.
 * While no sink is set, the hooks return before doing any of that work.
 */
#include "core/api/api_client.h"

#include "core/utils/text_utils.h"
#include "core/utils/url_utils.h"
#include "platform/http/http_engine.h"
#include "platform/json/json_document.h"
#include "platform/log/credential_mask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrlQuery>

using namespace std::chrono_literals;

namespace {

constexpr qsizetype kMaxTextLength = 4000;
const QString kRedacted = QStringLiteral("<redacted>");
const QString kTruncated = QStringLiteral("...[truncated]");

// The limit applies to the kept text, not the result: 4001 characters come out as 4000 plus the 14
// of the marker, 4014 in all. The count is in UTF-16 units.
QString cut(const QString &text)
{
    if (text.size() <= kMaxTextLength)
        return text;
    return text.left(kMaxTextLength) + kTruncated;
}

// Copies the parsed tree recursively into Qt containers that redact can walk. The value_unsafe
// calls skip the error check, which holds only because each one sits under the case for its own
// type. An object that repeats a key keeps the last value, since insert replaces.
QVariant toVariant(const simdjson::dom::element &value)
{
    using simdjson::dom::element_type;
    switch (value.type()) {
    case element_type::ARRAY: {
        QVariantList list;
        for (const simdjson::dom::element item : simdjson::dom::array(value.get_array().value_unsafe()))
            list.append(toVariant(item));
        return list;
    }
    case element_type::OBJECT: {
        QVariantMap map;
        for (const auto field : simdjson::dom::object(value.get_object().value_unsafe()))
            map.insert(jsonToQString(field.key), toVariant(field.value));
        return map;
    }
    case element_type::INT64: return qint64(value.get_int64().value_unsafe());
    // simdjson reports this type only for integers too large for int64, so the signed case above
    // takes the ordinary ones.
    case element_type::UINT64: return quint64(value.get_uint64().value_unsafe());
    case element_type::DOUBLE: return value.get_double().value_unsafe();
    case element_type::STRING: return jsonToQString(value.get_string().value_unsafe());
    case element_type::BOOL: return value.get_bool().value_unsafe();
    case element_type::NULL_VALUE: return QVariant();
    }
    return QVariant();
}

// Picks the most structured form available: the document already decoded, else the bytes parsed
// here, else the bytes as UTF-8 text. An empty body gives an invalid QVariant. Structure matters
// because redact finds sensitive members by their keys, which plain text does not have.
QVariant bodyValue(const QByteArray &body, const std::optional<JsonDocument> &json)
{
    if (json && !json->isNull())
        return toVariant(json->root());
    if (body.isEmpty())
        return QVariant();
    try {
        const JsonDocument parsed = JsonDocument::parse(body);
        return toVariant(parsed.root());
    } catch (const JsonParseException &) {
        return QString::fromUtf8(body);
    }
}

// If a name occurs twice with the same spelling, the later value replaces the earlier one in the
// record; the headers themselves are untouched.
QVariantMap headerMap(const HttpHeaders &headers)
{
    QVariantMap map;
    for (const auto &[name, value] : headers)
        map.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    return map;
}

QVariantMap queryMap(const QUrl &url)
{
    QVariantMap map;
    const QUrlQuery query(url);
    // Names are decoded fully so that isSensitiveKey compares plain text rather than percent
    // escapes. A repeated parameter keeps its last value.
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
        map.insert(name, value);
    return map;
}

} // namespace

bool ApiDiagnosticInterceptor::isSensitiveKey(const QString &key)
{
    const QString k = lowerText(trimText(key));
    static const QStringList exact{QStringLiteral("authorization"), QStringLiteral("cookie"),
                                   QStringLiteral("set-cookie"),    QStringLiteral("x-api-key"),
                                   QStringLiteral("api-key"),       QStringLiteral("token"),
                                   QStringLiteral("password")};
    // " Access_Token " is normalised to "access_token" and matches by containing "token". Names
    // such as "cookie" or "api-key" match only as a whole.
    return exact.contains(k) || k.contains(QLatin1String("token")) || k.contains(QLatin1String("secret"))
           || k.contains(QLatin1String("password"));
}

QVariant ApiDiagnosticInterceptor::redact(const QVariant &value, const QString &key)
{
    // This test comes before the key test, so an absent value under a sensitive key stays empty
    // instead of looking like a hidden one.
    if (!value.isValid() || value.isNull())
        return QVariant();
    // A null key means the value has no name, as for list items and the top-level calls. A match
    // replaces the whole value, so a map or list under such a key is never descended into.
    if (!key.isNull() && isSensitiveKey(key))
        return kRedacted;
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        QVariantMap out;
        const QVariantMap in = value.toMap();
        for (auto it = in.cbegin(); it != in.cend(); ++it)
            out.insert(it.key(), redact(it.value(), it.key()));
        return out;
    }
    // The result is a QVariantMap as well, which gives hashes the same sorted form as maps.
    case QMetaType::QVariantHash: {
        QVariantMap out;
        const QVariantHash in = value.toHash();
        for (auto it = in.cbegin(); it != in.cend(); ++it)
            out.insert(it.key(), redact(it.value(), it.key()));
        return out;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QVariantList out;
        const QVariantList in = value.toList();
        // Items are passed without a key: maps inside the list are still checked by their own
        // keys, while plain texts are only cut to length.
        for (const QVariant &item : in)
            out.append(redact(item));
        return out;
    }
    case QMetaType::QString: return cut(value.toString());
    case QMetaType::QByteArray: return cut(QString::fromUtf8(value.toByteArray()));
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return value;
    default: break;
    }
    // Any other object: a plain JSON copy when it encodes, else its text form.
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (!json.isNull() && !json.isUndefined()) {
        QString encoded;
        if (json.isObject())
            encoded = QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
        else if (json.isArray())
            encoded = QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
        else
            encoded = json.toVariant().toString();
        // The length is measured on the compact encoding, but a value that fits is returned as a
        // structure. A longer one becomes cut text, so the type of the result depends on its size.
        if (encoded.size() <= kMaxTextLength)
            return json.toVariant();
        return cut(encoded);
    }
    return cut(value.toString());
}

QString ApiDiagnosticInterceptor::title(const HttpRequest &request)
{
    return QString::fromLatin1(request.method.toUpper()) + QLatin1Char(' ') + maskCredentials(request.url);
}

void ApiDiagnosticInterceptor::emitRecord(const QString &title, const QVariantMap &record) const
{
    if (m_sink)
        m_sink(title, record);
}

void ApiDiagnosticInterceptor::onRequest(HttpRequest &request)
{
    // Checked before the record is built, not just in emitRecord, because converting and parsing a
    // body costs time for nothing when nobody listens.
    if (!m_sink)
        return;
    QVariantMap record;
    record.insert(QStringLiteral("method"), QString::fromLatin1(request.method.toUpper()));
    record.insert(QStringLiteral("url"), maskCredentials(request.url));
    record.insert(QStringLiteral("headers"), redact(headerMap(request.headers)));
    record.insert(QStringLiteral("query"), redact(queryMap(request.url)));
    record.insert(QStringLiteral("body"), redact(bodyValue(request.body, std::nullopt)));
    emitRecord(title(request), record);
}

void ApiDiagnosticInterceptor::onResponse(const HttpRequest &request, const HttpResponse &response)
{
    if (!m_sink)
        return;
    QVariantMap record;
    record.insert(QStringLiteral("statusCode"), response.statusCode);
    record.insert(QStringLiteral("headers"), redact(headerMap(response.headers)));
    record.insert(QStringLiteral("body"), redact(bodyValue(response.body, response.json)));
    emitRecord(title(request), record);
}

void ApiDiagnosticInterceptor::onError(const HttpRequest &request, const HttpException &error)
{
    if (!m_sink)
        return;
    QVariantMap record;
    record.insert(QStringLiteral("type"), httpFailureKindName(error.kind()));
    record.insert(QStringLiteral("message"), maskCredentials(error.message()));
    // A failure before any reply has no response. The status, header and body entries are then
    // inserted with empty values, so a sink finds the same six keys in either case.
    const auto &response = error.response();
    record.insert(QStringLiteral("statusCode"), response ? QVariant(response->statusCode) : QVariant());
    record.insert(QStringLiteral("headers"), response ? redact(headerMap(response->headers)) : QVariant());
    record.insert(QStringLiteral("responseBody"),
                  response ? redact(bodyValue(response->body, response->json)) : QVariant());
    record.insert(QStringLiteral("error"), maskCredentials(QString::fromUtf8(error.what())));
    emitRecord(title(request), record);
}

ApiClient::ApiClient(const QString &baseUrl, Clock *clock)
    : m_diagnostics(std::make_shared<ApiDiagnosticInterceptor>())
{
    // The options must be complete before the engine is built from them, which is why m_httpClient
    // is assigned in the body and not in the initialiser list. A null clock is passed on as it is.
    HttpEngineOptions options;
    options.baseUrl = stripTrailingSlashes(trimText(baseUrl));
    options.defaultHeaders = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    options.connectTimeout = 30s;
    options.sendTimeout = 30s;
    options.receiveTimeout = 90s;
    options.followRedirects = true;
    options.maxRedirects = 5;
    options.decodeJson = true;
    m_httpClient = std::make_shared<HttpEngine>(options, clock);
    m_httpClient->addInterceptor(m_diagnostics);
}

ApiClient::~ApiClient() = default;

QString ApiClient::baseUrl() const { return m_httpClient->options().baseUrl; }

void ApiClient::setBaseUrl(const QString &baseUrl)
{
    // Same normalisation as in the constructor, so baseUrl() has one form however the address was
    // set.
    m_httpClient->setBaseUrl(stripTrailingSlashes(trimText(baseUrl)));
}
