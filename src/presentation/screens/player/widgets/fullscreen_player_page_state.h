#pragma once

#include "platform/async/clock.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>

struct TvKeyEvent;

// The rules of the live fullscreen page: the control pill shown for 3 seconds after each
// interaction, the keys (back keys close, Up and Down zap), the vertical swipe that zaps, and the
// desktop window's fullscreen while the page is open. The page owns no player handle; it shows
// the handle it is given. UI thread only.
class FullscreenPlayerPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsVisibleChanged)
    // Switch the desktop window to fullscreen while open (off in tests that share a window).
    Q_PROPERTY(bool windowFullscreen READ windowFullscreen WRITE setWindowFullscreen NOTIFY windowFullscreenChanged)

public:
    static constexpr std::chrono::milliseconds controlsDuration{3000};
    static constexpr double swipeDistance = 42;

    enum KeyAction { None, Close, ZapPrevious, ZapNext };
    Q_ENUM(KeyAction)

    explicit FullscreenPlayerPageState(QObject *parent = nullptr);
    ~FullscreenPlayerPageState() override;

    [[nodiscard]] bool controlsVisible() const { return m_controlsVisible; }
    [[nodiscard]] bool windowFullscreen() const { return m_windowFullscreen; }
    void setWindowFullscreen(bool on);

    // The page is shown / goes away.
    Q_INVOKABLE void open();
    Q_INVOKABLE void close();

    // A key reaching the page; key-down and repeat events are interactions. Returns a KeyAction;
    // Close and the zaps are also emitted.
    Q_INVOKABLE int handleKey(bool pressed, int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                              const QString &text);
    [[nodiscard]] KeyAction keyAction(const TvKeyEvent &event);
    // A pointer went down anywhere on the page; a double tap; a button of the pill.
    Q_INVOKABLE void pointerDown();
    Q_INVOKABLE void doubleTapped();
    Q_INVOKABLE void backRequested();
    Q_INVOKABLE void retryRequested();
    // A vertical drag (downwards positive).
    Q_INVOKABLE void dragStarted();
    Q_INVOKABLE void dragMoved(double dy);
    // The drag's pointer is at `y`; it went down at `pressY` (the distance counts from the
    // press, not from where the drag was recognised).
    Q_INVOKABLE void dragTo(double pressY, double y);
    Q_INVOKABLE void dragEnded();

    // The zap step of a finished drag: -1 at most -42, +1 at least 42, else 0.
    [[nodiscard]] static int zapStepForDrag(double distance);

signals:
    void controlsVisibleChanged();
    void windowFullscreenChanged();
    void interaction();
    void zapRequested(int step);
    void closeRequested();
    void retry();

private:
    void registerInteraction();
    void showControlsTemporarily();
    void zap(int step);

    TimerHandle m_controlsTimer;
    bool m_controlsVisible = true;
    bool m_windowFullscreen = true;
    bool m_open = false;
    double m_dragDistance = 0;
};
