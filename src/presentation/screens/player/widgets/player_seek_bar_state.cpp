/*
 * Turns arrow keys and slider drags into seek requests, and the player's value into slider numbers
 * and clock texts. Key events run through SeekHoldTracker, which remembers the current hold and
 * the last target between events. PlayerSeekBarState feeds it the player's position and the
 * application clock, then emits the target without seeking itself. refresh() is the one place that
 * derives the shown values, from the drag value if there is one, else from the player.
 * TvActionButtonKeys separately maps key presses on buttons to actions and keeps no key history.
 */
#include "presentation/screens/player/widgets/player_seek_bar_state.h"

#include "platform/async/clock.h"
#include "presentation/playback/video_player_adapter.h"
#include "presentation/screens/player/widgets/player_time_formatter.h"

#include <algorithm>
#include <cmath>

using std::chrono::milliseconds;

void SeekHoldTracker::expirePendingTarget(qint64 nowMs)
{
    // A target without a seek time is dropped too. The strict comparison matches
    // resolveBasePosition(): at exactly 900 ms the target still counts.
    if (m_pendingTarget && (!m_lastSeekAt || nowMs - *m_lastSeekAt > pendingTargetLifeMs))
        m_pendingTarget.reset();
}

std::optional<milliseconds> SeekHoldTracker::onArrow(int direction, TvKeyKind kind, milliseconds position,
                                                     milliseconds duration, qint64 nowMs)
{
    if (kind == TvKeyKind::Up) {
        // Only the held arrow's release ends the hold; a late release of Left after Right went
        // down leaves Right's hold running. The pending target survives, so quick taps still add
        // up.
        if (direction == m_holdDirection)
            reset();
        return std::nullopt;
    }
    // A changed direction, a first key or a gap above 420 ms restarts the hold time, and with it
    // the smallest step.
    if (direction != m_holdDirection || !m_lastKeyAt || nowMs - *m_lastKeyAt > holdGapMs) {
        m_holdDirection = direction;
        m_holdStartedAt = nowMs;
    }
    m_lastKeyAt = nowMs;
    // A first press has been held for 0 ms and steps 10 s; a repeat 1000 ms into the same hold
    // steps 20 s.
    const milliseconds step = stepForHold(milliseconds(nowMs - m_holdStartedAt.value_or(nowMs)));
    // With the player still reporting 50 s, a first Right targets 60 s and another 300 ms later
    // targets 70 s, because it starts from the pending 60 s.
    const milliseconds base = resolveBasePosition(position, nowMs);
    milliseconds target = base + direction * step;
    if (target < milliseconds(0))
        target = milliseconds(0);
    // A duration of zero means no upper limit is applied. With 100 s known, Right from 95 s gives
    // 100 s instead of 105 s.
    if (duration > milliseconds(0) && target > duration)
        target = duration;
    // The clamped value is stored, so turning back at the end takes effect at once: Left after
    // reaching 100 s gives 90 s.
    m_pendingTarget = target;
    m_lastSeekAt = nowMs;
    return target;
}

void SeekHoldTracker::reset(bool clearPendingPosition)
{
    m_holdDirection = 0;
    m_holdStartedAt.reset();
    m_lastKeyAt.reset();
    if (clearPendingPosition) {
        m_lastSeekAt.reset();
        m_pendingTarget.reset();
    }
}

milliseconds SeekHoldTracker::stepForHold(milliseconds held)
{
    if (held < milliseconds(900))
        return milliseconds(10000);
    if (held < milliseconds(1700))
        return milliseconds(20000);
    if (held < milliseconds(3000))
        return milliseconds(40000);
    return milliseconds(60000);
}

milliseconds SeekHoldTracker::resolveBasePosition(milliseconds position, qint64 nowMs) const
{
    if (m_pendingTarget && m_lastSeekAt && nowMs - *m_lastSeekAt <= pendingTargetLifeMs)
        return *m_pendingTarget;
    return position;
}

PlayerSeekBarState::PlayerSeekBarState(QObject *parent)
    : QObject(parent)
{
    // Fills the two texts, which start empty, with 00:00 before a controller is set.
    refresh();
}

void PlayerSeekBarState::setController(VideoPlayerController *controller)
{
    if (m_controller == controller)
        return;
    // Without this the former controller would keep triggering refresh() on this bar.
    QObject::disconnect(m_valueConnection);
    m_controller = controller;
    // A drag begun on the former controller would otherwise go on overriding the new one's
    // position.
    m_dragValue.reset();
    if (controller)
        m_valueConnection =
            connect(controller, &VideoPlayerController::valueChanged, this, &PlayerSeekBarState::refresh);
    emit controllerChanged();
    refresh();
}

void PlayerSeekBarState::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    // The arrow's release may go to another item after focus is lost, so the hold and its pending
    // target are both dropped here.
    if (!focused)
        m_tracker.reset(true);
    m_focused = focused;
    emit focusedChanged();
}

int PlayerSeekBarState::sliderMaximumFor(std::chrono::microseconds duration)
{
    // Fractions are cut, so 90.5 s gives 90. The cap keeps the cast within int and agrees with the
    // largest time the formatter shows.
    if (duration >= milliseconds(1))
        return static_cast<int>(std::min<qint64>(std::chrono::duration_cast<std::chrono::seconds>(duration).count(),
                                                 PlayerTimeFormatter::maxSeconds));
    return 1;
}

void PlayerSeekBarState::refresh()
{
    std::chrono::microseconds position(0);
    std::chrono::microseconds duration(0);
    if (m_controller) {
        position = m_controller->value().position;
        duration = m_controller->value().duration;
    }
    const int maximum = sliderMaximumFor(duration);
    const qint64 positionSeconds = std::chrono::duration_cast<std::chrono::seconds>(position).count();
    // The drag value is limited only here, against the current maximum, so it follows a duration
    // that changes during the drag.
    const int value = m_dragValue ? std::clamp(*m_dragValue, 0, maximum)
                                  : static_cast<int>(std::clamp<qint64>(positionSeconds, 0, maximum));
    const QString positionText = m_dragValue ? PlayerTimeFormatter::formatDuration(std::chrono::seconds(value))
                                             : PlayerTimeFormatter::formatDuration(position);
    const QString durationText = PlayerTimeFormatter::formatDuration(duration);
    // Player updates within the same second, such as 12.1 s to 12.4 s, usually change none of
    // these values and so cause no signal.
    if (maximum == m_sliderMaximum && value == m_sliderValue && positionText == m_positionText
        && durationText == m_durationText)
        return;
    m_sliderMaximum = maximum;
    m_sliderValue = value;
    m_positionText = positionText;
    m_durationText = durationText;
    emit timeChanged();
}

bool PlayerSeekBarState::handleKey(bool pressed, int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                                   const QString &text)
{
    const std::optional<TvKeyEvent> event = TvKeyEvent::fromQt(
        pressed, key, static_cast<Qt::KeyboardModifiers>(modifiers), autoRepeat, nativeScanCode, text);
    return event && handleKeyEvent(*event);
}

bool PlayerSeekBarState::handleKeyEvent(const TvKeyEvent &event)
{
    const qint64 now = Clock::instance().nowMs();
    // Runs before the key is examined, so keys other than the arrows also clear an outdated
    // target.
    m_tracker.expirePendingTarget(now);
    int direction = 0;
    if (event.logicalKey == TvLogicalKey::ArrowLeft)
        direction = -1;
    else if (event.logicalKey == TvLogicalKey::ArrowRight)
        direction = 1;
    if (direction != 0) {
        milliseconds position(0);
        milliseconds duration(0);
        if (m_controller) {
            position = std::chrono::duration_cast<milliseconds>(m_controller->value().position);
            duration = std::chrono::duration_cast<milliseconds>(m_controller->value().duration);
        }
        const std::optional<milliseconds> target = m_tracker.onArrow(direction, event.kind, position, duration, now);
        if (target) {
            emit interaction();
            emit seekRequested(target->count());
        }
        // Left and Right count as handled even on release, when the tracker returns no target and
        // nothing is emitted.
        return true;
    }
    // Up moves focus on the first press only; its repeats and release are reported as unhandled.
    if (event.kind != TvKeyKind::Down)
        return false;
    if (event.logicalKey == TvLogicalKey::ArrowUp) {
        emit interaction();
        emit moveUpRequested();
        return true;
    }
    return false;
}

void PlayerSeekBarState::dragMoved(double seconds)
{
    m_dragValue = static_cast<int>(std::lround(seconds));
    emit interaction();
    refresh();
}

void PlayerSeekBarState::dragReleased(double seconds)
{
    const auto target = static_cast<qint64>(std::lround(seconds));
    // Cleared before the signals, so a refresh caused by a seek slot already shows the player's
    // position rather than the drag's.
    m_dragValue.reset();
    emit interaction();
    // The slider works in seconds and the signal in milliseconds: a release at 12.6 rounds to 13
    // and requests 13000.
    emit seekRequested(std::max<qint64>(target, 0) * 1000);
    refresh();
}

TvActionButtonKeys::Action TvActionButtonKeys::actionFor(const TvKeyEvent &event, bool hasMoveLeft, bool hasMoveRight,
                                                         bool hasMoveUp)
{
    // Repeats are ignored as well as releases, so holding an OK key presses the button once.
    if (event.kind != TvKeyKind::Down)
        return Ignore;
    switch (event.logicalKey) {
    case TvLogicalKey::ArrowLeft: return hasMoveLeft ? MoveLeft : Ignore;
    case TvLogicalKey::ArrowRight: return hasMoveRight ? MoveRight : Ignore;
    case TvLogicalKey::ArrowUp: return hasMoveUp ? MoveUp : Ignore;
    case TvLogicalKey::ArrowDown: return MoveDown;
    case TvLogicalKey::Select:
    case TvLogicalKey::Enter:
    case TvLogicalKey::NumpadEnter:
    case TvLogicalKey::Space:
    case TvLogicalKey::GameButtonA: return Press;
    default: return Ignore;
    }
}

int TvActionButtonKeys::handleKey(bool pressed, int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                                  const QString &text) const
{
    const std::optional<TvKeyEvent> event = TvKeyEvent::fromQt(
        pressed, key, static_cast<Qt::KeyboardModifiers>(modifiers), autoRepeat, nativeScanCode, text);
    return event ? actionFor(*event, m_hasMoveLeft, m_hasMoveRight, m_hasMoveUp) : Ignore;
}

#include "moc_player_seek_bar_state.cpp"
