/*
 * Helpers behind the HTTP value types: header lists, body decoding, cancellation and the failure
 * exception. Header functions scan the list in order and ignore letter case, so a repeated name
 * resolves to its first entry. A content type is cut two ways: its media type decides whether a
 * body counts as JSON, its charset parameter picks the text decoder. Token copies share one state
 * that keeps callbacks until cancel() runs them or unsubscribe() drops them.
 */
#include "platform/http/http_types.h"

#include <QStringDecoder>

#include <map>

std::optional<QByteArray> httpHeaderValue(const HttpHeaders &headers, QByteArrayView name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return header.second;
        }
    }
    // No entry at all; a header present with an empty value returns an empty array instead.
    return std::nullopt;
}

void removeHttpHeader(HttpHeaders &headers, QByteArrayView name)
{
    headers.removeIf([name](const auto &header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

void setHttpHeader(HttpHeaders &headers, const QByteArray &name, const QByteArray &value)
{
    for (auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            // The first match keeps its place in the list and the spelling of its name; only the
            // value changes.
            header.second = value;
            // later duplicates go
            const qsizetype at = &header - headers.data();
            // Walks from the back so that a removal shifts only entries already checked and `at`
            // stays valid.
            for (qsizetype i = headers.size() - 1; i > at; --i) {
                if (headers.at(i).first.compare(name, Qt::CaseInsensitive) == 0) {
                    headers.removeAt(i);
                }
            }
            return;
        }
    }
    headers.append({name, value});
}

namespace {

QByteArray mediaType(QByteArrayView contentType)
{
    QByteArray type = contentType.toByteArray();
    const qsizetype semicolon = type.indexOf(';');
    if (semicolon >= 0) {
        type.truncate(semicolon);
    }
    return type.trimmed().toLower();
}

// Lower-cased value of the charset parameter without quotes, or empty: `text/html;
// Charset="UTF-8"` gives `utf-8`.
QByteArray charsetOf(QByteArrayView contentType)
{
    const QByteArray lower = contentType.toByteArray().toLower();
    qsizetype at = 0;
    while ((at = lower.indexOf("charset", at)) >= 0) {
        qsizetype i = at + 7;
        while (i < lower.size() && lower.at(i) == ' ') {
            ++i;
        }
        if (i < lower.size() && lower.at(i) == '=') {
            QByteArray value = lower.mid(i + 1);
            const qsizetype end = value.indexOf(';');
            if (end >= 0) {
                value.truncate(end);
            }
            value = value.trimmed();
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
                value = value.mid(1, value.size() - 2);
            }
            return value;
        }
        // "charset" without "=" after it is no parameter; the search resumes behind it, so every
        // round moves forward.
        at = i;
    }
    return {};
}

} // namespace

bool isJsonContentType(QByteArrayView contentType)
{
    // `application/problem+json; charset=utf-8` is cut to `application/problem+json` and matches
    // by its suffix.
    const QByteArray type = mediaType(contentType);
    return type == "application/json" || type == "text/json" || type.endsWith("+json");
}

DecodedHttpBody decodeHttpBody(const QByteArray &body, QByteArrayView contentType)
{
    DecodedHttpBody out;
    QByteArray charset = charsetOf(contentType);
    if (charset.isEmpty()) {
        charset = "utf-8";
    }
    // Stateless makes a sequence cut off at the end of the body count as an error instead of being
    // held for a next call.
    QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) {
        out.unknownCharset = true;
        charset = "utf-8";
        decoder = QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    }
    out.charset = QString::fromLatin1(charset);
    out.text = decoder(body);
    // Decoding runs while the text is assigned, so the error flag means something only after that.
    out.hasInvalidBytes = decoder.hasError();
    // A leading byte-order mark belongs to the encoding, not the text.
    if (out.text.startsWith(QChar(0xFEFF))) {
        out.text.remove(0, 1);
    }
    return out;
}

struct HttpCancelToken::State {
    bool cancelled = false;
    // Ids start at 1, leaving 0 for "nothing was registered".
    int nextId = 1;
    std::map<int, std::function<void()>> callbacks;
};

HttpCancelToken::HttpCancelToken()
    : m_state(std::make_shared<State>())
{}

void HttpCancelToken::cancel()
{
    if (m_state->cancelled) {
        return;
    }
    m_state->cancelled = true;
    // The callbacks are moved out first, so one that calls subscribe() or unsubscribe() cannot
    // disturb the loop. They run in order of subscription, as the map is sorted by id.
    auto callbacks = std::move(m_state->callbacks);
    m_state->callbacks.clear();
    for (auto &entry : callbacks) {
        entry.second();
    }
}

bool HttpCancelToken::isCancelled() const { return m_state->cancelled; }

int HttpCancelToken::subscribe(std::function<void()> onCancel) const
{
    // Here the callback runs before the caller has an id; passing the returned 0 to unsubscribe()
    // erases nothing.
    if (m_state->cancelled) {
        onCancel();
        return 0;
    }
    const int id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(onCancel));
    return id;
}

void HttpCancelToken::unsubscribe(int id) const { m_state->callbacks.erase(id); }

QString httpFailureKindName(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::connectionTimeout: return QStringLiteral("connectionTimeout");
    case HttpFailureKind::sendTimeout: return QStringLiteral("sendTimeout");
    case HttpFailureKind::receiveTimeout: return QStringLiteral("receiveTimeout");
    case HttpFailureKind::badCertificate: return QStringLiteral("badCertificate");
    case HttpFailureKind::badResponse: return QStringLiteral("badResponse");
    case HttpFailureKind::cancelled: return QStringLiteral("cancelled");
    case HttpFailureKind::connectionError: return QStringLiteral("connectionError");
    case HttpFailureKind::unknown: break;
    }
    return QStringLiteral("unknown");
}

// m_what is built from m_message because the parameter has been moved from by then; this relies on
// m_message being declared before m_what.
HttpException::HttpException(HttpFailureKind kind, QString message, QUrl url, std::optional<HttpResponse> response)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_url(std::move(url))
    , m_response(std::move(response))
    , m_what(m_message.toUtf8())
{}

std::optional<int> HttpException::statusCode() const
{
    // A kept reply whose status is still the default 0 counts as having none.
    if (m_response && m_response->statusCode > 0) {
        return m_response->statusCode;
    }
    return std::nullopt;
}

bool HttpException::isTimeout() const
{
    return m_kind == HttpFailureKind::connectionTimeout || m_kind == HttpFailureKind::sendTimeout
           || m_kind == HttpFailureKind::receiveTimeout;
}
