#pragma once

// An HTTP server on 127.0.0.1 that sends a stream the way a live channel does: no length, no
// ranges, the bytes paced at a given rate until they run out, then the connection closes.
// (Real time, not virtual: the player at the other end reads in real time.)
//
//     TestSupport::PacedStreamServer live(tsBytes, tsBytes.size() / 20);   // a 20 s clip, live
//     const QUrl url = live.url("/live/7.ts");                            // any path answers

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <memory>
#include <vector>

class QTcpSocket;
class QTimer;

namespace TestSupport {

class PacedStreamServer : public QObject {
    Q_OBJECT

public:
    PacedStreamServer(QByteArray stream, qint64 bytesPerSecond, QObject *parent = nullptr);
    ~PacedStreamServer() override;

    [[nodiscard]] bool isListening() const { return m_server.isListening(); }
    [[nodiscard]] QUrl url(const QString &path) const;
    // Requests answered so far.
    [[nodiscard]] int requestCount() const { return m_requests; }

private:
    struct Client;

    void accept();
    void pump(Client *client);

    QByteArray m_stream;
    qint64 m_bytesPerSecond = 0;
    QTcpServer m_server;
    std::vector<std::unique_ptr<Client>> m_clients;
    int m_requests = 0;
};

} // namespace TestSupport
