/*
 * Keeps the highlighted option of a drop-down menu and turns key events into actions. QML enters
 * through handleKeyEvent, which builds a TvKeyEvent and passes it to handleKey. That one moves the
 * highlight itself but only reports a choice or a dismissal, which the caller has to carry out.
 */
#include "presentation/widgets/dropdown_menu_cursor.h"

#include "presentation/utils/tv_key_event.h"
#include "presentation/utils/tv_remote_key_matcher.h"

void DropdownMenuCursor::setCount(int count)
{
    count = qMax(0, count);
    if (m_count == count)
        return;
    m_count = count;
    emit countChanged();
    // The old highlight is clamped to the new count: going from 5 options to 3 turns index 4 into
    // 2, and from none to 3 turns -1 into 0.
    setHighlightedIndex(m_highlighted);
}

void DropdownMenuCursor::setHighlightedIndex(int index)
{
    const int clamped = m_count == 0 ? -1 : qBound(0, index, m_count - 1);
    if (m_highlighted == clamped)
        return;
    m_highlighted = clamped;
    emit highlightedIndexChanged();
}

DropdownMenuCursor::Action DropdownMenuCursor::handleKey(const TvKeyEvent &event)
{
    if (event.kind == TvKeyKind::Up)
        return Consumed;
    switch (TvRemoteKeyMatcher::directionForEvent(event)) {
    case TvDirection::Up:
    case TvDirection::Down: {
        const int before = m_highlighted;
        const int step = TvRemoteKeyMatcher::directionForEvent(event) == TvDirection::Up ? -1 : 1;
        // The setter clamps the step, so Down on the last option leaves the index unchanged and
        // gives Consumed.
        setHighlightedIndex(m_highlighted < 0 ? 0 : m_highlighted + step);
        return m_highlighted != before ? Moved : Consumed;
    }
    case TvDirection::Left:
    case TvDirection::Right: return Consumed;
    case TvDirection::None: break;
    }
    if (event.kind == TvKeyKind::Down && TvRemoteKeyMatcher::isActivateEvent(event))
        return m_highlighted >= 0 ? Chosen : Consumed;
    if (event.kind == TvKeyKind::Down && TvRemoteKeyMatcher::isBackEvent(event))
        return Dismissed;
    return Ignored;
}

int DropdownMenuCursor::handleKeyEvent(bool pressed, int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                                       const QString &text)
{
    const std::optional<TvKeyEvent> event =
        TvKeyEvent::fromQt(pressed, key, Qt::KeyboardModifiers(modifiers), autoRepeat, nativeScanCode, text);
    // An event that gives no TvKeyEvent is swallowed, not reported as Ignored.
    return event ? handleKey(*event) : Consumed;
}

#include "moc_dropdown_menu_cursor.cpp"
