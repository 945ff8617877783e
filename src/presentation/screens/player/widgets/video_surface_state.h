#pragma once

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class VideoPlayerController;

// What a video surface shows for the active player handle: a spinner until the handle is
// initialised, the video (with a buffering veil) afterwards, or an error text when the handle or
// its owner reports one. Every error the handle reports is passed on through playbackError() so
// the owner can recover; a new handle, or an initialised value without error, clears the reported
// error. UI thread only.
class VideoSurfaceState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(VideoPlayerController *controller READ controller WRITE setController NOTIFY controllerChanged)
    // An error set from outside (the owner's error text); blank for none.
    Q_PROPERTY(QString externalError READ externalError WRITE setExternalError NOTIFY shownChanged)
    Q_PROPERTY(QString unavailableText READ unavailableText WRITE setUnavailableText NOTIFY shownChanged)
    Q_PROPERTY(int mode READ mode NOTIFY shownChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY shownChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY shownChanged)
    Q_PROPERTY(QSizeF displaySize READ displaySize NOTIFY shownChanged)

public:
    enum Mode { Spinner, Error, Video };
    Q_ENUM(Mode)

    explicit VideoSurfaceState(QObject *parent = nullptr);

    [[nodiscard]] VideoPlayerController *controller() const { return m_controller; }
    void setController(VideoPlayerController *controller);
    [[nodiscard]] QString externalError() const { return m_externalError; }
    void setExternalError(const QString &text);
    [[nodiscard]] QString unavailableText() const { return m_unavailableText; }
    void setUnavailableText(const QString &text);

    [[nodiscard]] int mode() const;
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] bool buffering() const;
    // The value's size when both sides are positive, else aspect x 1000 by 1000, else 1600 x 900.
    [[nodiscard]] QSizeF displaySize() const;
    // The last error this surface reported, if any.
    [[nodiscard]] std::optional<QString> reportedError() const { return m_playbackError; }

    // The first non-blank of two texts.
    [[nodiscard]] static std::optional<QString> pickError(const std::optional<QString> &first,
                                                          const std::optional<QString> &second);

    // The video view could not be made: report the unavailable text.
    Q_INVOKABLE void reportViewFailure();

signals:
    void controllerChanged();
    void shownChanged();
    void playbackError(const QString &text);

private:
    void onValueChanged();
    void emitPlaybackError(const QString &text);
    [[nodiscard]] QString normalizeErrorMessage(const std::optional<QString> &description) const;

    QPointer<VideoPlayerController> m_controller;
    QMetaObject::Connection m_valueConnection;
    QMetaObject::Connection m_destroyedConnection;
    std::optional<QString> m_playbackError;
    QString m_externalError;
    QString m_unavailableText = QStringLiteral("Live stream unavailable. Tap Retry.");
};
