#pragma once

#include "platform/http/http_types.h"

#include <QCoroTask>

// Sees every exchange of an engine. Interceptors run in the order added, on the UI thread.
// onRequest sees the request as it will be sent (absolute URL, upper-case method, the engine's
// default headers merged in) and may change it; reply and failure hooks observe
// (they may not throw: a throwing hook is caught and ignored).
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    virtual void onRequest(HttpRequest &request) { Q_UNUSED(request); }
    virtual void onResponse(const HttpRequest &request, const HttpResponse &response)
    {
        Q_UNUSED(request);
        Q_UNUSED(response);
    }
    virtual void onError(const HttpRequest &request, const HttpException &error)
    {
        Q_UNUSED(request);
        Q_UNUSED(error);
    }
};

// Sends HTTP requests. send() completes with the response or throws HttpException.
// UI thread only.
class HttpClient {
public:
    virtual ~HttpClient() = default;

    [[nodiscard]] virtual QCoro::Task<HttpResponse> send(HttpRequest request) = 0;

    // The plain request: any status is a response; `timeout` (0 = none) limits the whole
    // exchange. Transport failures still throw HttpException.
    [[nodiscard]] QCoro::Task<HttpResponse> request(QByteArray method, QUrl url, HttpHeaders headers = {},
                                                    std::chrono::milliseconds timeout = std::chrono::milliseconds{0});
};
