/*
 * Fills a request that accepts any status and passes it to send(); a zero timeout is set
 * explicitly, overriding an engine's default total limit.
 */
#include "platform/http/http_client.h"

QCoro::Task<HttpResponse> HttpClient::request(QByteArray method, QUrl url, HttpHeaders headers,
                                              std::chrono::milliseconds timeout)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.totalTimeout = timeout;
    request.acceptAnyStatus = true;
    return send(std::move(request));
}
