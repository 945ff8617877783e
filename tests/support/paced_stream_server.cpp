/*
 * Serves one fixed byte stream over HTTP to whoever connects, at a steady rate instead of as fast
 * as the socket takes it. accept() gives each connection its own Client with a timer; once the
 * request's headers are complete, pump() sends a first large part and the timer calls it again for
 * the rest. Clients share the stream but keep their own position, so each one starts at the
 * beginning.
 */
#include "support/paced_stream_server.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace TestSupport {

namespace {
constexpr int kTickMs = 40;
} // namespace

struct PacedStreamServer::Client {
    QTcpSocket *socket = nullptr;
    QTimer timer;
    QByteArray request;
    bool answering = false;
    qint64 sent = 0;
};

PacedStreamServer::PacedStreamServer(QByteArray stream, qint64 bytesPerSecond, QObject *parent)
    : QObject(parent)
    , m_stream(std::move(stream))
    , m_bytesPerSecond(std::max<qint64>(1, bytesPerSecond))
{
    connect(&m_server, &QTcpServer::newConnection, this, &PacedStreamServer::accept);
    m_server.listen(QHostAddress::LocalHost, 0);
}

PacedStreamServer::~PacedStreamServer()
{
    // abort() can emit disconnected, so the handlers that use the raw Client pointers are cut off
    // first. The sockets are children of the server and outlive this loop.
    for (auto &client : m_clients) {
        client->timer.stop();
        client->socket->disconnect(this);
        client->socket->abort();
    }
}

QUrl PacedStreamServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void PacedStreamServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto client = std::make_unique<Client>();
        client->socket = socket;
        socket->setParent(this);
        Client *raw = client.get();
        client->timer.setInterval(kTickMs);
        connect(&client->timer, &QTimer::timeout, this, [this, raw] { pump(raw); });
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] {
            raw->request += raw->socket->readAll();
            // A request may come in pieces, so it is gathered up to the blank line; `answering`
            // keeps later bytes from starting a second answer.
            if (raw->answering || !raw->request.contains("\r\n\r\n"))
                return;
            raw->answering = true;
            ++m_requests;
            raw->socket->write("HTTP/1.0 200 OK\r\nContent-Type: video/mp2t\r\nConnection: close\r\n\r\n");
            pump(raw);
            raw->timer.start();
        });
        connect(socket, &QTcpSocket::disconnected, this, [raw] { raw->timer.stop(); });
        m_clients.push_back(std::move(client));
    }
}

void PacedStreamServer::pump(Client *client)
{
    // A second's worth at once, so that the player starts without waiting; then in pace.
    const qint64 due = client->sent == 0 ? m_bytesPerSecond : m_bytesPerSecond * kTickMs / 1000;
    const QByteArray part = m_stream.mid(client->sent, due);
    client->sent += part.size();
    if (!part.isEmpty())
        client->socket->write(part);
    // disconnectFromHost() still writes out what the socket has buffered before it closes.
    if (client->sent >= m_stream.size()) {
        client->timer.stop();
        client->socket->disconnectFromHost();
    }
}

} // namespace TestSupport
