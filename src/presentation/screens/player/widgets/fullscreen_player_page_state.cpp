/*
 * Turns key, tap and drag input on the fullscreen page into signals, while a timer hides the
 * controls and the desktop window follows the page in and out of fullscreen. Keys, taps and
 * buttons go through registerInteraction(), which shows the controls and restarts their timer
 * before the specific signal is emitted. A drag only gathers a distance until dragEnded() turns it
 * into a zap or drops it. m_open pairs open() with close(), so a repeated call does not switch the
 * window again.
 */
#include "presentation/screens/player/widgets/fullscreen_player_page_state.h"

#include "platform/async/start_detached.h"
#include "presentation/services/desktop_window_fullscreen.h"
#include "presentation/utils/tv_key_event.h"

FullscreenPlayerPageState::FullscreenPlayerPageState(QObject *parent)
    : QObject(parent)
{}

// A page destroyed while still open leaves fullscreen through the same path as an explicit close.
FullscreenPlayerPageState::~FullscreenPlayerPageState() { close(); }

void FullscreenPlayerPageState::setWindowFullscreen(bool on)
{
    if (m_windowFullscreen == on)
        return;
    // Only the flag changes here; open() and close() read it when they run to decide whether to
    // touch the window.
    m_windowFullscreen = on;
    emit windowFullscreenChanged();
}

void FullscreenPlayerPageState::open()
{
    if (m_open)
        return;
    m_open = true;
    showControlsTemporarily();
    if (m_windowFullscreen)
        startDetached(DesktopWindowFullscreen::setFullscreen(true), u"FullscreenPlayerPage", u"enter fullscreen");
}

void FullscreenPlayerPageState::close()
{
    // Cancelled before the m_open test, because an interaction starts this timer even when open()
    // was not called.
    m_controlsTimer.cancel();
    if (!m_open)
        return;
    m_open = false;
    if (m_windowFullscreen)
        startDetached(DesktopWindowFullscreen::setFullscreen(false), u"FullscreenPlayerPage", u"exit fullscreen");
}

void FullscreenPlayerPageState::showControlsTemporarily()
{
    // Drops the earlier deadline: with interactions at 0 s and 2 s the controls hide at 5 s, not
    // at 3 s.
    m_controlsTimer.cancel();
    if (!m_controlsVisible) {
        m_controlsVisible = true;
        emit controlsVisibleChanged();
    }
    m_controlsTimer = Clock::instance().singleShot(controlsDuration, this, [this] {
        if (!m_controlsVisible)
            return;
        m_controlsVisible = false;
        emit controlsVisibleChanged();
    });
}

void FullscreenPlayerPageState::registerInteraction()
{
    showControlsTemporarily();
    emit interaction();
}

void FullscreenPlayerPageState::zap(int step)
{
    registerInteraction();
    emit zapRequested(step);
}

FullscreenPlayerPageState::KeyAction FullscreenPlayerPageState::keyAction(const TvKeyEvent &event)
{
    // A release is no interaction, so one press cannot close or zap twice. Repeats pass, so a held
    // arrow keeps zapping.
    if (event.kind == TvKeyKind::Up)
        return None;
    switch (event.logicalKey) {
    case TvLogicalKey::Escape:
    case TvLogicalKey::Backspace:
    case TvLogicalKey::GameButtonB:
        registerInteraction();
        emit closeRequested();
        return Close;
    case TvLogicalKey::ArrowUp: zap(-1); return ZapPrevious;
    case TvLogicalKey::ArrowDown: zap(1); return ZapNext;
    default: registerInteraction(); return None;
    }
}

int FullscreenPlayerPageState::handleKey(bool pressed, int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                                         const QString &text)
{
    const std::optional<TvKeyEvent> event =
        TvKeyEvent::fromQt(pressed, key, Qt::KeyboardModifiers(modifiers), autoRepeat, nativeScanCode, text);
    return event ? keyAction(*event) : None;
}

void FullscreenPlayerPageState::pointerDown() { registerInteraction(); }

void FullscreenPlayerPageState::doubleTapped()
{
    registerInteraction();
    emit closeRequested();
}

void FullscreenPlayerPageState::backRequested()
{
    registerInteraction();
    emit closeRequested();
}

void FullscreenPlayerPageState::retryRequested()
{
    registerInteraction();
    emit retry();
}

void FullscreenPlayerPageState::dragStarted() { m_dragDistance = 0; }

void FullscreenPlayerPageState::dragMoved(double dy) { m_dragDistance += dy; }

// Overwrites the distance where dragMoved() adds to it: pressed at 300 and now at 250 gives -50, a
// step of -1.
void FullscreenPlayerPageState::dragTo(double pressY, double y) { m_dragDistance = y - pressY; }

void FullscreenPlayerPageState::dragEnded()
{
    const double distance = m_dragDistance;
    // Cleared before zapping, so a second end without new movement yields step 0 and no zap.
    m_dragDistance = 0;
    if (const int step = zapStepForDrag(distance))
        zap(step);
}

int FullscreenPlayerPageState::zapStepForDrag(double distance)
{
    if (distance <= -swipeDistance)
        return -1;
    if (distance >= swipeDistance)
        return 1;
    return 0;
}

#include "moc_fullscreen_player_page_state.cpp"
