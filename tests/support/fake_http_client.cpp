/*
 * Answers HTTP requests in memory through a replaceable handler. A send records the request, waits
 * out the latency on the shared clock, looks for cancellation, runs the handler, decodes JSON and
 * judges the status, in that order. The static helpers build the replies and exceptions that a
 * handler returns or throws.
 */
#include "support/fake_http_client.h"

#include "platform/async/clock.h"

FakeHttpClient::FakeHttpClient(Handler handler)
    : m_handler(std::move(handler))
{}

QCoro::Task<HttpResponse> FakeHttpClient::send(HttpRequest request)
{
    m_requests.append(request);
    // Settings are copied before the first suspension, so changing them while this request waits
    // affects only later sends.
    const auto latency = m_latency;
    const bool decodeJson = m_decodeJson;
    Handler handler = m_handler;
    if (latency.count() > 0) {
        co_await Clock::instance().delay(latency);
    }
    // Looked at after the delay, so a cancel made during the latency wins and the handler does not
    // run.
    if (request.cancelToken.isCancelled()) {
        throw failure(HttpFailureKind::cancelled, request);
    }
    if (!handler) {
        throw failure(HttpFailureKind::connectionError, request);
    }
    HttpResponse response = handler(request);
    if (response.url.isEmpty()) {
        response.url = request.url;
    }
    // Decoding comes before the status check: a 500 with malformed JSON throws unknown, not
    // badResponse.
    if (decodeJson && isJsonContentType(response.contentType()) && !response.body.isEmpty()) {
        try {
            response.json = co_await JsonDocument::parseAsync(response.body);
        } catch (const JsonParseException &) {
            throw HttpException(HttpFailureKind::unknown, QStringLiteral("The reply is not valid JSON"), request.url,
                                response);
        }
    }
    if (!request.acceptAnyStatus && (response.statusCode < 200 || response.statusCode > 299)) {
        throw HttpException(HttpFailureKind::badResponse,
                            QStringLiteral("The server answered with status %1").arg(response.statusCode), request.url,
                            response);
    }
    co_return response;
}

HttpResponse FakeHttpClient::json(QByteArray body, int status)
{
    return text(std::move(body), status, "application/json");
}

HttpResponse FakeHttpClient::text(QByteArray body, int status, QByteArray contentType)
{
    HttpResponse response;
    response.statusCode = status;
    response.body = std::move(body);
    response.headers.append({"Content-Type", std::move(contentType)});
    return response;
}

HttpException FakeHttpClient::failure(HttpFailureKind kind, const HttpRequest &request)
{
    return HttpException(kind, QStringLiteral("Injected %1").arg(httpFailureKindName(kind)), request.url);
}
