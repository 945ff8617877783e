#pragma once

#include "presentation/playback/video_player_adapter.h"
#include "presentation/utils/tv_key_event.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

// The key-hold acceleration of the players' seek bar. Left and Right seek by a step that grows
// while the arrow is held (10 s, then 20 s from 0.9 s, 40 s from 1.7 s, 60 s from 3 s); key events
// more than 420 ms apart, a key-up or the other arrow start a new hold. Successive seeks build on
// the last target while it is at most 900 ms old, so a lagging player position does not undo them.
// Times come from the caller (milliseconds of the application clock).
class SeekHoldTracker {
public:
    static constexpr qint64 holdGapMs = 420;
    static constexpr qint64 pendingTargetLifeMs = 900;

    // Drops a pending target whose key seek lies more than 900 ms back; every key event first.
    void expirePendingTarget(qint64 nowMs);
    // A Left (-1) or Right (+1) event of `kind`: the seek target for a down or repeat event, none
    // for a key-up (which ends the hold of that direction).
    std::optional<std::chrono::milliseconds> onArrow(int direction, TvKeyKind kind, std::chrono::milliseconds position,
                                                     std::chrono::milliseconds duration, qint64 nowMs);
    void reset(bool clearPendingPosition = false);

    [[nodiscard]] static std::chrono::milliseconds stepForHold(std::chrono::milliseconds held);
    [[nodiscard]] std::chrono::milliseconds resolveBasePosition(std::chrono::milliseconds position, qint64 nowMs) const;

    [[nodiscard]] int holdDirection() const { return m_holdDirection; }
    [[nodiscard]] std::optional<std::chrono::milliseconds> pendingTarget() const { return m_pendingTarget; }

private:
    int m_holdDirection = 0;
    std::optional<qint64> m_holdStartedAt;
    std::optional<qint64> m_lastKeyAt;
    std::optional<qint64> m_lastSeekAt;
    std::optional<std::chrono::milliseconds> m_pendingTarget;
};

// The players' seek bar: slider range and value, the two clock texts (rebuilt only when the
// player's position or duration changes them), the arrow keys through SeekHoldTracker, Up to the
// button row, and a drag that seeks once, when it is released. Seeks and moves are signalled;
// the overlay wires them to its controller. UI thread only.
class PlayerSeekBarState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(VideoPlayerController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged)
    Q_PROPERTY(bool hasPlayer READ hasPlayer NOTIFY controllerChanged)
    Q_PROPERTY(int sliderMaximum READ sliderMaximum NOTIFY timeChanged)
    Q_PROPERTY(int sliderValue READ sliderValue NOTIFY timeChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY timeChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY timeChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY timeChanged)

public:
    explicit PlayerSeekBarState(QObject *parent = nullptr);

    [[nodiscard]] VideoPlayerController *controller() const { return m_controller; }
    void setController(VideoPlayerController *controller);
    [[nodiscard]] bool focused() const { return m_focused; }
    void setFocused(bool focused);
    [[nodiscard]] bool hasPlayer() const { return m_controller != nullptr; }
    [[nodiscard]] int sliderMaximum() const { return m_sliderMaximum; }
    [[nodiscard]] int sliderValue() const { return m_sliderValue; }
    [[nodiscard]] QString positionText() const { return m_positionText; }
    [[nodiscard]] QString durationText() const { return m_durationText; }
    [[nodiscard]] bool dragging() const { return m_dragValue.has_value(); }
    [[nodiscard]] const SeekHoldTracker &tracker() const { return m_tracker; }

    // The slider's maximum: whole seconds of a duration of at least 1 ms, else 1.
    [[nodiscard]] static int sliderMaximumFor(std::chrono::microseconds duration);

    // Every key event that reaches the focused bar; answers whether it was handled.
    Q_INVOKABLE bool handleKey(bool pressed, int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                               const QString &text);
    bool handleKeyEvent(const TvKeyEvent &event);
    // The slider follows a finger or the mouse; the seek is made on release.
    Q_INVOKABLE void dragMoved(double seconds);
    Q_INVOKABLE void dragReleased(double seconds);

signals:
    void controllerChanged();
    void focusedChanged();
    void timeChanged();
    void interaction();
    void seekRequested(qint64 positionMs);
    void moveUpRequested();

private:
    void refresh();

    QPointer<VideoPlayerController> m_controller;
    QMetaObject::Connection m_valueConnection;
    bool m_focused = false;
    int m_sliderMaximum = 1;
    int m_sliderValue = 0;
    std::optional<int> m_dragValue;
    QString m_positionText;
    QString m_durationText;
    SeekHoldTracker m_tracker;
};

// The keys of the players' focusable buttons: arrows with a neighbour move there (Down always
// has one), the OK keys press; key-down events only.
class TvActionButtonKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool hasMoveLeft MEMBER m_hasMoveLeft NOTIFY neighboursChanged)
    Q_PROPERTY(bool hasMoveRight MEMBER m_hasMoveRight NOTIFY neighboursChanged)
    Q_PROPERTY(bool hasMoveUp MEMBER m_hasMoveUp NOTIFY neighboursChanged)

public:
    enum Action { Ignore, MoveLeft, MoveRight, MoveUp, MoveDown, Press };
    Q_ENUM(Action)

    explicit TvActionButtonKeys(QObject *parent = nullptr)
        : QObject(parent)
    {}

    [[nodiscard]] static Action actionFor(const TvKeyEvent &event, bool hasMoveLeft, bool hasMoveRight, bool hasMoveUp);
    Q_INVOKABLE int handleKey(bool pressed, int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                              const QString &text) const;

signals:
    void neighboursChanged();

private:
    bool m_hasMoveLeft = false;
    bool m_hasMoveRight = false;
    bool m_hasMoveUp = false;
};
