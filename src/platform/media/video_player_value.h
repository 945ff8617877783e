#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>
#include <utility>

// Types of the video player interface: what the rest of the system sees of the media engine.

// The container or protocol a stream is expected to use; none when unknown.
enum class VideoFormat { hls, dash, ss, other };

// How the engine's picture reaches the screen.
enum class VideoViewType { textureView, platformView };

// Request headers sent with every request of a stream, in order. Values are kept whole (they may
// hold commas and semicolons).
using VideoHttpHeaders = QList<std::pair<QString, QString>>;

// One snapshot of an engine controller's state.
struct VideoPlayerValue {
    bool isInitialized = false;
    // The play intent: stays true while the engine buffers.
    bool isPlaying = false;
    bool isBuffering = false;
    std::chrono::microseconds position{0};
    // 0 while unknown (and for live streams).
    std::chrono::microseconds duration{0};
    // 0 x 0 until known.
    QSizeF size;
    std::optional<QString> errorDescription;

    [[nodiscard]] bool hasError() const { return errorDescription.has_value(); }
    // Width over height when initialised with both sides non-zero and a positive ratio, else 1.0.
    [[nodiscard]] double aspectRatio() const;

    friend bool operator==(const VideoPlayerValue &, const VideoPlayerValue &) = default;
};

// A failure reported by the media engine, as a platform error: a code, a message and details.
class VideoPlayerException : public std::exception {
public:
    VideoPlayerException(QString code, QString message, QString details = {});

    [[nodiscard]] const QString &code() const noexcept { return m_code; }
    [[nodiscard]] const QString &message() const noexcept { return m_message; }
    [[nodiscard]] const QString &details() const noexcept { return m_details; }
    // "PlatformException(code, message, details)".
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_code;
    QString m_message;
    QString m_details;
    QByteArray m_utf8;
};
