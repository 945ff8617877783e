#pragma once

// The OK-key tracking of a library grid's cards: one tracker per grid (the focused card is the
// only one that gets keys), on the injectable clock. A confirm key released within 700 ms opens
// the title at the release; held without repeats it opens when the 700 ms timer expires; while
// repeats keep coming the open is held back and at 2 s the favourite action runs instead; a
// release after either action does nothing more, a release after repeats but before 2 s opens.
// A second confirm key starts a new press; focus leaving the card cancels everything.

#include "platform/async/clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>

struct TvKeyEvent;
enum class TvLogicalKey;

class LibraryCardPressTracker : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int trackedRow READ trackedRow NOTIFY trackingChanged)

public:
    static constexpr std::chrono::milliseconds tapDelay{700};
    static constexpr std::chrono::milliseconds longPressDelay{2000};

    explicit LibraryCardPressTracker(QObject *parent = nullptr);
    ~LibraryCardPressTracker() override;

    // The row whose press is tracked, or -1.
    [[nodiscard]] int trackedRow() const { return m_row; }

    // The key handler of the card at `row` (it has focus); true when handled.
    bool handleKey(int row, const TvKeyEvent &event);
    Q_INVOKABLE bool handleKeyEvent(int row, bool pressed, int key, int modifiers, bool autoRepeat,
                                    quint32 nativeScanCode, const QString &text);
    // A card's focus changed: losing it cancels its press.
    Q_INVOKABLE void cardFocusChanged(int row, bool focused);
    // The grid's model changed or the grid goes: nothing tracked survives.
    Q_INVOKABLE void cancel();

signals:
    void tapRequested(int row);
    void longPressRequested(int row);
    void trackingChanged();

private:
    void newPress(int row, TvLogicalKey key, qint64 now);
    void startTimers();
    void triggerTap();
    void triggerLongPress();
    void setRow(int row);

    int m_row = -1;
    std::optional<TvLogicalKey> m_key;
    std::optional<qint64> m_pressedAt;
    std::optional<qint64> m_lastEventAt;
    TimerHandle m_longPressTimer;
    TimerHandle m_tapTimer;
    bool m_longPressTriggered = false;
    bool m_tapTriggered = false;
};
