/*
 * Answers HTTP requests on a local port with responses laid down beforehand, and records the
 * requests it has read in full. Bytes gather in a Connection's buffer; readFrom() cuts one request
 * out, pick() chooses its response and respond() plays that as a chain of steps: delay, gate,
 * headers, second delay, body, finish. A connection answers one request at a time: `busy` keeps
 * further ones in the buffer until the chain's end calls readFrom() again. The steps hold the
 * Connection weakly, so dropping it ends the chain. Waits run on clock(), which a test can
 * replace.
 */
#include "scripted_http_server.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <sys/socket.h>

#include <algorithm>

namespace TestSupport {

namespace {

QByteArray reasonPhrase(int status)
{
    static const QHash<int, QByteArray> phrases = {
        {200, "OK"},
        {201, "Created"},
        {204, "No Content"},
        {206, "Partial Content"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {408, "Request Timeout"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    // A status outside the table still gets a well-formed status line: 418 is sent as "418
    // Status".
    return phrases.value(status, "Status");
}

// HTTP allows no body with these statuses; respond() then adds no Content-Length of its own and
// skips the plain and the dripped body.
bool statusHasNoBody(int status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

bool hasHeaderIn(const HeaderList &headers, QByteArrayView name)
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QString routeKey(const QByteArray &method, const QString &path)
{
    // The method's case does not matter, the path's does: "get" and "GET" with "/a" both give "GET
    // /a". The wildcard "*" passes through unchanged.
    return QString::fromLatin1(method.toUpper()) + u' ' + path;
}

// Closes with RST instead of FIN, so the client sees a reset connection.
void resetSocket(QTcpSocket *socket)
{
    const qintptr fd = socket->socketDescriptor();
    if (fd >= 0) {
        // Lingering switched on with a time of zero makes the close drop unsent data and send RST.
        // It has to be set before abort() closes the descriptor.
        linger lingerOption{1, 0};
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &lingerOption, sizeof lingerOption);
    }
    socket->abort();
}

} // namespace

// ---- ScriptedResponse ----

ScriptedResponse ScriptedResponse::text(QByteArray body, int status)
{
    return bytes(std::move(body), "text/plain; charset=utf-8", status);
}

ScriptedResponse ScriptedResponse::json(QByteArray body, int status)
{
    return bytes(std::move(body), "application/json; charset=utf-8", status);
}

ScriptedResponse ScriptedResponse::bytes(QByteArray body, QByteArray contentType, int status)
{
    ScriptedResponse response;
    response.status = status;
    response.body = std::move(body);
    response.contentType = std::move(contentType);
    return response;
}

ScriptedResponse ScriptedResponse::statusOnly(int status)
{
    ScriptedResponse response;
    response.status = status;
    return response;
}

ScriptedResponse ScriptedResponse::redirect(QByteArray location, int status)
{
    return statusOnly(status).withHeader("Location", std::move(location));
}

ScriptedResponse ScriptedResponse::hang()
{
    ScriptedResponse response;
    response.neverReply = true;
    return response;
}

ScriptedResponse ScriptedResponse::resetMidBody(QByteArray body, qint64 bytesBeforeReset)
{
    ScriptedResponse response = bytes(std::move(body), "application/octet-stream");
    // A negative count means "no reset" to sendBody, so it is raised to 0, which resets straight
    // after the headers. Content-Length still names the whole body, so the client can tell that it
    // was cut short.
    response.resetAfterBodyBytes = std::max<qint64>(0, bytesBeforeReset);
    return response;
}

ScriptedResponse ScriptedResponse::stallMidBody(QByteArray body, QByteArray contentType, qint64 bytesBeforeStall)
{
    ScriptedResponse response = bytes(std::move(body), std::move(contentType));
    // Raised to 0 for the same reason: a negative count would switch the stall off.
    response.stallAfterBodyBytes = std::max<qint64>(0, bytesBeforeStall);
    return response;
}

ScriptedResponse ScriptedResponse::drip(QByteArray body, QByteArray contentType, qint64 bytes,
                                        std::chrono::milliseconds interval)
{
    // The class name is needed here because the parameter `bytes` hides the function.
    ScriptedResponse response = ScriptedResponse::bytes(std::move(body), std::move(contentType));
    // At least one byte a piece: 0 would turn the drip off in sendBody and the body would go out
    // at once.
    response.dripBytes = std::max<qint64>(1, bytes);
    response.dripInterval = interval;
    return response;
}

ScriptedResponse ScriptedResponse::withHeader(QByteArray name, QByteArray value) const
{
    // The with... methods change a copy, so calls can be chained and one base response can serve
    // several routes.
    ScriptedResponse copy = *this;
    copy.headers.append({std::move(name), std::move(value)});
    return copy;
}

ScriptedResponse ScriptedResponse::withDelayBeforeHeaders(std::chrono::milliseconds delay) const
{
    ScriptedResponse copy = *this;
    copy.delayBeforeHeaders = delay;
    return copy;
}

ScriptedResponse ScriptedResponse::withHeldWhile(std::shared_ptr<const std::atomic<bool>> gate) const
{
    ScriptedResponse copy = *this;
    // The headers wait while the flag is true; a null gate holds nothing back. The flag is shared,
    // so the test can flip it after the response was registered.
    copy.heldWhile = std::move(gate);
    return copy;
}

ScriptedResponse ScriptedResponse::withDelayBeforeBody(std::chrono::milliseconds delay) const
{
    ScriptedResponse copy = *this;
    copy.delayBeforeBody = delay;
    return copy;
}

// ---- RecordedRequest ----

QByteArray RecordedRequest::header(QByteArrayView name) const
{
    // The first header of that name wins, whatever its case. A missing header and an empty one
    // both give an empty result; hasHeader() tells them apart.
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

bool RecordedRequest::hasHeader(QByteArrayView name) const { return hasHeaderIn(headers, name); }

// ---- ScriptedHttpServer ----

struct ScriptedHttpServer::Connection {
    // Turns null when the socket is destroyed, which each step checks before it writes.
    QPointer<QTcpSocket> socket;
    // Bytes received but not yet taken as a request, possibly including the start of the next one.
    QByteArray buffer;
    // Set from the moment a request is taken until finish(); a hang or a stall leaves it set for
    // good.
    bool busy = false;
    bool closeAfterResponse = false;
    // The one wait pending on this connection; the steps follow each other, so a single handle is
    // enough.
    TimerHandle timer;
};

ScriptedHttpServer::ScriptedHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::acceptConnections);
    // Port 0 lets the system choose a free port, so servers running side by side do not collide;
    // port() tells which one it is.
    m_server.listen(QHostAddress::LocalHost, 0);
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    // No new connections from here on. Each socket's signals are cut before abort(), which could
    // otherwise emit disconnected and have dropConnection() erase from the list while this loop
    // walks it.
    m_server.close();
    for (const auto &connection : m_connections) {
        connection->timer.cancel();
        if (connection->socket) {
            connection->socket->disconnect(this);
            connection->socket->abort();
        }
    }
    m_connections.clear();
}

bool ScriptedHttpServer::isListening() const { return m_server.isListening(); }

quint16 ScriptedHttpServer::port() const { return m_server.serverPort(); }

QString ScriptedHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

QUrl ScriptedHttpServer::url(const QString &pathAndQuery) const { return QUrl(baseUrl() + pathAndQuery); }

void ScriptedHttpServer::on(const QByteArray &method, const QString &path, const ScriptedResponse &response)
{
    onSequence(method, path, {response});
}

void ScriptedHttpServer::onSequence(const QByteArray &method, const QString &path,
                                    const QList<ScriptedResponse> &responses)
{
    // pick() reads the entry at `next` without a check, so a route needs at least one response.
    Q_ASSERT(!responses.isEmpty());
    // Registering the same method and path again replaces the route and starts its sequence from
    // the beginning.
    m_routes.insert(routeKey(method, path), Route{responses, 0});
}

void ScriptedHttpServer::setHandler(std::function<std::optional<ScriptedResponse>(const RecordedRequest &)> handler)
{
    m_handler = std::move(handler);
}

void ScriptedHttpServer::setClock(Clock *clock) { m_clock = clock; }

// Looked up at each wait, so a clock set later counts for the waits that start after it.
Clock &ScriptedHttpServer::clock() const { return m_clock ? *m_clock : Clock::instance(); }

QList<RecordedRequest> ScriptedHttpServer::requests() const { return m_requests; }

int ScriptedHttpServer::requestCount() const { return int(m_requests.size()); }

int ScriptedHttpServer::requestCount(const QByteArray &method, const QString &path) const
{
    return int(std::count_if(m_requests.begin(), m_requests.end(), [&](const RecordedRequest &r) {
        // The path is compared decoded and without its query: a request for "/a%20b?x=1" counts
        // under "/a b". The method "*" counts them all.
        return (method == "*" || r.method.compare(method, Qt::CaseInsensitive) == 0) && r.path == path;
    }));
}

void ScriptedHttpServer::clearRequests() { m_requests.clear(); }

int ScriptedHttpServer::connectionCount() const { return m_connectionCount; }

void ScriptedHttpServer::acceptConnections()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connectionCount;
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        // It must be in the list before readFrom() can run, because respond() looks there for the
        // shared pointer behind the raw one.
        m_connections.push_back(connection);
        Connection *raw = connection.get();
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { readFrom(raw); });
        connect(socket, &QTcpSocket::disconnected, this, [this, raw] { dropConnection(raw); });
        // Bytes that came in before readyRead was connected may bring no further signal, so they
        // are read now.
        if (socket->bytesAvailable() > 0)
            readFrom(raw);
    }
}

// Cancels the pending wait and lets the Connection go, after which steps that hold it weakly do
// nothing. A second call for the same connection finds no entry and returns. The socket goes
// through deleteLater() because this runs inside its own disconnected signal.
void ScriptedHttpServer::dropConnection(Connection *connection)
{
    auto it = std::find_if(m_connections.begin(), m_connections.end(),
                           [connection](const auto &c) { return c.get() == connection; });
    if (it == m_connections.end())
        return;
    (*it)->timer.cancel();
    if ((*it)->socket) {
        (*it)->socket->disconnect(this);
        (*it)->socket->deleteLater();
    }
    m_connections.erase(it);
}

void ScriptedHttpServer::readFrom(Connection *connection)
{
    if (!connection->socket)
        return;
    connection->buffer += connection->socket->readAll();
    // The bytes of a following request are kept, but it is parsed only after finish() has cleared
    // `busy`.
    if (connection->busy)
        return;

    const qsizetype headerEnd = connection->buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    // Splitting at the line feed leaves a carriage return at the end of each line, which trimmed()
    // removes. value() gives an empty string for a missing part, so a short request line does not
    // index out of range.
    const QList<QByteArray> lines = connection->buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');

    RecordedRequest request;
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    const QByteArray version = requestLine.value(2);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // A missing or unreadable length gives 0, that is, no body.
    const qint64 contentLength = request.header("Content-Length").toLongLong();
    // With 80 bytes of headers, the 4 of the blank line and a body of 10, the request ends at byte
    // 94. Until then nothing is taken from the buffer, and the next read parses it again from the
    // start.
    const qint64 total = headerEnd + 4 + contentLength;
    if (connection->buffer.size() < total)
        return; // wait for the rest of the body
    request.body = connection->buffer.mid(headerEnd + 4, contentLength);
    // Only this request is removed; what follows it belongs to the next one.
    connection->buffer.remove(0, total);

    const qsizetype queryStart = request.target.indexOf('?');
    request.path = QUrl::fromPercentEncoding(queryStart < 0 ? request.target : request.target.left(queryStart));
    if (queryStart >= 0)
        request.query = QUrlQuery(QString::fromUtf8(request.target.mid(queryStart + 1)));

    // Set before the signal and the response, so that a read triggered meanwhile only adds to the
    // buffer.
    connection->busy = true;
    connection->closeAfterResponse =
        request.header("Connection").compare("close", Qt::CaseInsensitive) == 0 || version == "HTTP/1.0";
    m_requests.append(request);
    // Emitted before pick(), so a directly connected slot can still register the response for this
    // very request. The number is its index in requests() until clearRequests() starts the list
    // afresh.
    emit requestReceived(int(m_requests.size() - 1));
    respond(connection, request, pick(request));
}

ScriptedResponse ScriptedHttpServer::pick(const RecordedRequest &request)
{
    // A route for the exact method goes before one for "*", and both go before the handler.
    // Without any match the answer is 404.
    for (const QString &key : {routeKey(request.method, request.path), routeKey("*", request.path)}) {
        auto it = m_routes.find(key);
        if (it != m_routes.end()) {
            Route &route = it.value();
            const ScriptedResponse response = route.responses.at(route.next);
            // Stops at the last response, which then repeats: a sequence of 503 and 200 answers
            // 503, 200, 200 and so on.
            route.next = std::min<int>(route.next + 1, int(route.responses.size() - 1));
            return response;
        }
    }
    if (m_handler) {
        if (auto response = m_handler(request))
            return *response;
    }
    return ScriptedResponse::text("Not Found", 404);
}

void ScriptedHttpServer::respond(Connection *connection, const RecordedRequest &request,
                                 const ScriptedResponse &response)
{
    if (response.neverReply)
        return; // stays busy: nothing more is answered on this connection

    // HEAD gets the same headers as GET would, Content-Length included, but neither the plain nor
    // the dripped body.
    const bool isHead = request.method.compare("HEAD", Qt::CaseInsensitive) == 0;
    const bool noBody = statusHasNoBody(response.status);
    std::weak_ptr<Connection> weak;
    for (const auto &c : m_connections) {
        if (c.get() == connection)
            weak = c;
    }

    auto later = [this, weak](std::chrono::milliseconds delay, std::function<void()> step) {
        auto c = weak.lock();
        if (!c || !c->socket)
            return;
        // Without a delay the step runs inside this call, so a response with no waits is written
        // before respond() returns.
        if (delay.count() <= 0) {
            step();
            return;
        }
        c->timer = clock().singleShot(delay, c->socket, std::move(step));
    };

    auto finish = [this, weak] {
        auto c = weak.lock();
        if (!c || !c->socket)
            return;
        c->busy = false;
        if (c->closeAfterResponse) {
            c->socket->disconnectFromHost();
            return;
        }
        // A request that arrived during the response is already buffered and may bring no further
        // readyRead, so it is taken up here.
        if (!c->buffer.isEmpty())
            readFrom(c.get());
    };

    // The drip: one piece now, the next one an interval later.
    auto drip = std::make_shared<std::function<void(qint64)>>();
    *drip = [weak, response, later, finish, step = std::weak_ptr<std::function<void(qint64)>>(drip)](qint64 offset) {
        auto c = weak.lock();
        if (!c || !c->socket)
            return;
        // A body of 10 bytes in pieces of 4 goes out from offsets 0, 4 and 8 as 4, 4 and 2 bytes;
        // then `next` is 12, past the end, and the response finishes.
        c->socket->write(response.body.mid(offset, response.dripBytes));
        c->socket->flush();
        const qint64 next = offset + response.dripBytes;
        if (next >= response.body.size()) {
            finish();
            return;
        }
        // The function knows itself only weakly, since a strong pointer to itself would keep it
        // alive forever. Between pieces the waiting step holds the strong one.
        if (auto again = step.lock())
            later(response.dripInterval, [again, next] { (*again)(next); });
    };

    auto sendBody = [weak, response, isHead, noBody, finish, drip] {
        auto c = weak.lock();
        if (!c || !c->socket)
            return;
        // The stall is tested first, so it wins over a drip or a reset set on the same response.
        if (response.stallAfterBodyBytes >= 0) {
            c->socket->write(response.body.left(response.stallAfterBodyBytes));
            c->socket->flush();
            return; // stays busy
        }
        if (response.dripBytes > 0 && !isHead && !noBody && !response.body.isEmpty()) {
            (*drip)(0);
            return;
        }
        if (response.resetAfterBodyBytes >= 0) {
            c->socket->write(response.body.left(response.resetAfterBodyBytes));
            // Hands the bytes to the system before the reset, as abort() throws away what the
            // socket still buffers.
            c->socket->flush();
            resetSocket(c->socket);
            return;
        }
        if (!isHead && !noBody)
            c->socket->write(response.body);
        finish();
    };

    auto sendHeaders = [weak, response, noBody, later, sendBody] {
        auto c = weak.lock();
        if (!c || !c->socket)
            return;
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
        if (!response.contentType.isEmpty())
            head += "Content-Type: " + response.contentType + "\r\n";
        for (const auto &h : response.headers)
            head += h.first + ": " + h.second + "\r\n";
        // The length is that of the whole body, even when it will be stalled, reset or left out
        // for HEAD. A response that brings its own Content-Length or Transfer-Encoding keeps it as
        // given.
        if (!noBody && !hasHeaderIn(response.headers, "Content-Length")
            && !hasHeaderIn(response.headers, "Transfer-Encoding"))
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        if (c->closeAfterResponse)
            head += "Connection: close\r\n";
        head += "\r\n";
        c->socket->write(head);
        // Sent now, so that the client has the headers while the body is still delayed.
        c->socket->flush();
        later(response.delayBeforeBody, sendBody);
    };

    // The gate: looked at again every 20 ms while it holds the headers back.
    auto gated = std::make_shared<std::function<void()>>();
    *gated = [later, sendHeaders, gate = response.heldWhile, self = std::weak_ptr<std::function<void()>>(gated)] {
        // First looked at when the delay before the headers is over. The 20 ms run on clock() as
        // well, so with a replaced clock the gate is looked at again only as that clock moves on.
        if (gate && gate->load()) {
            // Weak for the same reason as in the drip: the waiting step alone keeps the gate's
            // function alive.
            if (auto again = self.lock())
                later(std::chrono::milliseconds(20), [again] { (*again)(); });
            return;
        }
        sendHeaders();
    };
    later(response.delayBeforeHeaders, [gated] { (*gated)(); });
}

} // namespace TestSupport
