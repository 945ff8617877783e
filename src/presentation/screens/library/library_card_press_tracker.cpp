/*
 * Turns the key events of a card into one tap or one long press. Down and repeat events start a
 * press or mark it as held; two timers or the release then decide the outcome. Both paths share
 * the triggered flags, so a press emits at most one of the two signals. The flags stay set until a
 * release, a cancel or the next press clears them.
 */
#include "presentation/screens/library/library_card_press_tracker.h"

#include "presentation/screens/library/library_card_rules.h"
#include "presentation/utils/tv_key_event.h"

LibraryCardPressTracker::LibraryCardPressTracker(QObject *parent)
    : QObject(parent)
{}

LibraryCardPressTracker::~LibraryCardPressTracker()
{
    m_longPressTimer.cancel();
    m_tapTimer.cancel();
}

bool LibraryCardPressTracker::handleKeyEvent(int row, bool pressed, int key, int modifiers, bool autoRepeat,
                                             quint32 nativeScanCode, const QString &text)
{
    const std::optional<TvKeyEvent> event =
        TvKeyEvent::fromQt(pressed, key, Qt::KeyboardModifiers(modifiers), autoRepeat, nativeScanCode, text);
    return event && handleKey(row, *event);
}

bool LibraryCardPressTracker::handleKey(int row, const TvKeyEvent &event)
{
    if (!LibraryCardRules::isConfirmKey(event))
        return false;
    const qint64 now = Clock::instance().nowMs();
    // Keys of another card than the tracked one start over.
    const bool sameCard = row == m_row;
    switch (event.kind) {
    case TvKeyKind::Down:
        // A second Down of the same key soon after the last event counts as a hold, not a press:
        // with the last event at 0, one at 500 falls through to the held path and one at 800
        // starts over.
        if (!sameCard || m_key != event.logicalKey || !m_pressedAt || !m_lastEventAt
            || now - *m_lastEventAt > tapDelay.count()) {
            newPress(row, event.logicalKey, now);
            return true;
        }
        break;
    case TvKeyKind::Repeat:
        if (!sameCard || m_key != event.logicalKey || !m_pressedAt) {
            newPress(row, event.logicalKey, now);
            return true;
        }
        break;
    case TvKeyKind::Up:
        if (sameCard && m_key == event.logicalKey) {
            // A release at 300 ms comes before either timer and taps here. The tap must precede
            // cancel(), which sets the row it emits to -1.
            if (!m_longPressTriggered && !m_tapTriggered)
                triggerTap();
            cancel();
        }
        return true;
    }
    // The key is held.
    m_lastEventAt = now;
    // A hold stops the tap timer; the long press then comes from its own timer or from the check
    // below, whichever sees the 2000 ms first.
    m_tapTimer.cancel();
    if (!m_longPressTriggered && m_pressedAt && now - *m_pressedAt >= longPressDelay.count())
        triggerLongPress();
    return true;
}

void LibraryCardPressTracker::cardFocusChanged(int row, bool focused)
{
    // The next card may start its press before the old one reports its loss; the row check keeps
    // that late call from cancelling the new press.
    if (!focused && row == m_row)
        cancel();
}

void LibraryCardPressTracker::cancel()
{
    m_longPressTimer.cancel();
    m_tapTimer.cancel();
    m_key.reset();
    m_pressedAt.reset();
    m_lastEventAt.reset();
    m_longPressTriggered = false;
    m_tapTriggered = false;
    setRow(-1);
}

void LibraryCardPressTracker::newPress(int row, TvLogicalKey key, qint64 now)
{
    setRow(row);
    m_key = key;
    m_pressedAt = now;
    m_lastEventAt = now;
    m_longPressTriggered = false;
    m_tapTriggered = false;
    startTimers();
}

void LibraryCardPressTracker::startTimers()
{
    m_longPressTimer.cancel();
    m_tapTimer.cancel();
    m_longPressTimer = Clock::instance().singleShot(longPressDelay, this, [this] { triggerLongPress(); });
    m_tapTimer = Clock::instance().singleShot(tapDelay, this, [this] {
        if (!m_longPressTriggered && !m_tapTriggered)
            triggerTap();
    });
}

void LibraryCardPressTracker::triggerTap()
{
    if (m_longPressTriggered || m_tapTriggered)
        return;
    // The flag goes up before the signal, so a slot that re-enters finds the press already
    // decided.
    m_tapTriggered = true;
    m_longPressTimer.cancel();
    m_tapTimer.cancel();
    emit tapRequested(m_row);
}

void LibraryCardPressTracker::triggerLongPress()
{
    if (m_longPressTriggered || m_tapTriggered)
        return;
    m_longPressTriggered = true;
    m_longPressTimer.cancel();
    m_tapTimer.cancel();
    emit longPressRequested(m_row);
}

void LibraryCardPressTracker::setRow(int row)
{
    if (m_row == row)
        return;
    m_row = row;
    emit trackingChanged();
}

#include "moc_library_card_press_tracker.cpp"
