#pragma once

// A scripted HTTP/1.1 server on 127.0.0.1 for tests, running on the test thread's event loop.
//
//     TestSupport::ScriptedHttpServer server;                 // listens on a free port
//     server.on("GET", "/player_api.php", ScriptedResponse::json(R"({"user_info":{}})"));
//     server.on("GET", "/slow", ScriptedResponse::text("ok").withDelayBeforeHeaders(2s));
//     server.on("GET", "/hang", ScriptedResponse::hang());
//     server.on("GET", "/cut", ScriptedResponse::resetMidBody(QByteArray(4096, 'x'), 100));
//     server.on("GET", "/stall", ScriptedResponse::stallMidBody(body, "application/json", 100));
//     server.on("GET", "/drip", ScriptedResponse::drip(body, "application/json", 1024, 2s));
//     const QUrl url = server.url("/player_api.php?username=u&password=p");
//     ... run the code under test (QCoro::waitFor, QTRY_*) ...
//     QCOMPARE(server.requests().at(0).query.queryItemValue("username"), "u");
//
// Routes match method and path (without the query); a route given several responses answers
// them in turn and repeats the last. Unmatched requests get 404. Delays run on a Clock (the
// process-wide one unless setClock() was called), so under a VirtualClock a delayed reply is
// released by advancing virtual time; the bytes still travel through real sockets, so let the
// event loop run afterwards.

#include "platform/async/clock.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;

namespace TestSupport {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct ScriptedResponse {
    int status = 200;
    HeaderList headers;
    // Sent as Content-Type when not empty.
    QByteArray contentType;
    QByteArray body;
    std::chrono::milliseconds delayBeforeHeaders{0};
    std::chrono::milliseconds delayBeforeBody{0};
    // Reads the request and then sends nothing, keeping the connection open.
    bool neverReply = false;
    // When >= 0: announces the full body length, sends this many body bytes, then resets the connection.
    qint64 resetAfterBodyBytes = -1;
    // When >= 0: announces the full body length, sends this many body bytes, then nothing more,
    // keeping the connection open.
    qint64 stallAfterBodyBytes = -1;
    // When > 0: the body goes out in pieces of this many bytes, one per drip interval.
    qint64 dripBytes = 0;
    std::chrono::milliseconds dripInterval{0};
    // While this is set the headers wait (looked at every 20 ms, after delayBeforeHeaders).
    std::shared_ptr<const std::atomic<bool>> heldWhile;

    static ScriptedResponse text(QByteArray body, int status = 200);
    static ScriptedResponse json(QByteArray body, int status = 200);
    static ScriptedResponse bytes(QByteArray body, QByteArray contentType, int status = 200);
    static ScriptedResponse statusOnly(int status);
    static ScriptedResponse redirect(QByteArray location, int status = 302);
    static ScriptedResponse hang();
    static ScriptedResponse resetMidBody(QByteArray body, qint64 bytesBeforeReset);
    static ScriptedResponse stallMidBody(QByteArray body, QByteArray contentType, qint64 bytesBeforeStall);
    // `bytes` every `interval` (on the server's clock) until the body is out.
    static ScriptedResponse drip(QByteArray body, QByteArray contentType, qint64 bytes,
                                 std::chrono::milliseconds interval);

    ScriptedResponse withHeader(QByteArray name, QByteArray value) const;
    ScriptedResponse withDelayBeforeHeaders(std::chrono::milliseconds delay) const;
    ScriptedResponse withHeldWhile(std::shared_ptr<const std::atomic<bool>> gate) const;
    ScriptedResponse withDelayBeforeBody(std::chrono::milliseconds delay) const;
};

struct RecordedRequest {
    QByteArray method;
    // Request target as sent, e.g. "/player_api.php?username=u".
    QByteArray target;
    // Path without the query, percent-decoded.
    QString path;
    QUrlQuery query;
    HeaderList headers;
    QByteArray body;

    // First value of a header, matched case-insensitively; empty when absent.
    [[nodiscard]] QByteArray header(QByteArrayView name) const;
    [[nodiscard]] bool hasHeader(QByteArrayView name) const;
};

class ScriptedHttpServer : public QObject {
    Q_OBJECT

public:
    explicit ScriptedHttpServer(QObject *parent = nullptr);
    ~ScriptedHttpServer() override;

    [[nodiscard]] bool isListening() const;
    [[nodiscard]] quint16 port() const;
    // "http://127.0.0.1:<port>"
    [[nodiscard]] QString baseUrl() const;
    // baseUrl() + pathAndQuery (which starts with "/").
    [[nodiscard]] QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const;

    // Answers every request for `method` (or "*" for any method) and `path` with `response`.
    void on(const QByteArray &method, const QString &path, const ScriptedResponse &response);
    // Answers successive requests with these responses; the last one repeats.
    void onSequence(const QByteArray &method, const QString &path, const QList<ScriptedResponse> &responses);
    // Consulted after the routes; returning nullopt falls through to 404.
    void setHandler(std::function<std::optional<ScriptedResponse>(const RecordedRequest &)> handler);
    // Clock for the delays; nullptr means the process-wide clock at the time of each request.
    void setClock(Clock *clock);

    [[nodiscard]] QList<RecordedRequest> requests() const;
    [[nodiscard]] int requestCount() const;
    [[nodiscard]] int requestCount(const QByteArray &method, const QString &path) const;
    void clearRequests();
    // Connections accepted so far (a client that retries opens new ones).
    [[nodiscard]] int connectionCount() const;

signals:
    void requestReceived(int index);

private:
    struct Route {
        QList<ScriptedResponse> responses;
        int next = 0;
    };
    struct Connection;

    void acceptConnections();
    void readFrom(Connection *connection);
    void respond(Connection *connection, const RecordedRequest &request, const ScriptedResponse &response);
    ScriptedResponse pick(const RecordedRequest &request);
    Clock &clock() const;
    void dropConnection(Connection *connection);

    QTcpServer m_server;
    QHash<QString, Route> m_routes;
    std::function<std::optional<ScriptedResponse>(const RecordedRequest &)> m_handler;
    QList<RecordedRequest> m_requests;
    std::vector<std::shared_ptr<Connection>> m_connections;
    Clock *m_clock = nullptr;
    int m_connectionCount = 0;
};

} // namespace TestSupport

using TestSupport::RecordedRequest;
using TestSupport::ScriptedHttpServer;
using TestSupport::ScriptedResponse;

// For data-driven tests that put replies in their tables.
Q_DECLARE_METATYPE(ScriptedResponse)
