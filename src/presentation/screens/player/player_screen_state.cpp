#include "presentation/screens/player/player_screen_state.h"

#include "platform/async/start_detached.h"
#include "platform/log/debug_log.h"
#include "presentation/screens/player/controllers/movie_player_controller.h"
#include "presentation/utils/tv_key_event.h"

#include <QGuiApplication>

PlayerScreenState::PlayerScreenState(QObject *parent)
    : QObject(parent)
{}

PlayerScreenState::~PlayerScreenState()
{
    m_progressTimer.cancel();
    m_tapTimer.cancel();
    m_snackTimer.cancel();
    QObject::disconnect(m_errorConnection);
    QObject::disconnect(m_lifecycleConnection);
    QObject::disconnect(m_controlsConnection);
}

void PlayerScreenState::setLifecycleNotifier(AppLifecycleNotifier *notifier)
{
    QObject::disconnect(m_lifecycleConnection);
    m_notifier = notifier;
    if (notifier)
        m_lifecycleConnection = connect(notifier, &AppLifecycleNotifier::stateChanged, this,
                                        &PlayerScreenState::didChangeAppLifecycleState);
}

namespace {
QPointer<AppLifecycleNotifier> &playerScreenDefaultNotifier()
{
    static QPointer<AppLifecycleNotifier> notifier;
    return notifier;
}
} // namespace

void PlayerScreenState::setDefaultLifecycleNotifier(AppLifecycleNotifier *notifier)
{
    playerScreenDefaultNotifier() = notifier;
}

void PlayerScreenState::observeLifecycle()
{
    if (m_notifier)
        return;
    if (AppLifecycleNotifier *shared = playerScreenDefaultNotifier()) {
        setLifecycleNotifier(shared);
        return;
    }
    m_ownNotifier = std::make_unique<AppLifecycleNotifier>();
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        m_ownNotifier->bindToApplication(app);
    setLifecycleNotifier(m_ownNotifier.get());
}

void PlayerScreenState::stopObservingLifecycle()
{
    QObject::disconnect(m_lifecycleConnection);
    m_notifier = nullptr;
}

void PlayerScreenState::didChangeAppLifecycleState(AppLifecycleState state)
{
    logDebug(u"Lifecycle", QStringLiteral("state=%1 screen=%2").arg(appLifecycleStateName(state), screenName()));
    MoviePlayerController *controller = player();
    switch (state) {
    case AppLifecycleState::inactive:
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
        cancelProgressTimer();
        // Saved here too: a paused application may be ended by the system without notice.
        startSave(QStringLiteral("lifecycle"));
        if (controller)
            startDetached(controller->pauseForAppLifecycle(), u"PlayerScreen", u"pauseForAppLifecycle");
        break;
    case AppLifecycleState::resumed:
        startProgressTracking();
        if (controller)
            startDetached(controller->resumePlaybackIfNeeded(QStringLiteral("appResumed")), u"PlayerScreen",
                          u"resumePlaybackIfNeeded");
        break;
    case AppLifecycleState::detached: break;
    }
}

void PlayerScreenState::routeVisible()
{
    logDebug(routeTag(), u"routeVisible");
    if (m_disposing)
        return;
    startProgressTracking();
    if (MoviePlayerController *controller = player())
        startDetached(controller->resumePlaybackIfNeeded(QStringLiteral("routeVisible")), u"PlayerScreen",
                      u"resumePlaybackIfNeeded");
}

void PlayerScreenState::routeCovered()
{
    logDebug(routeTag(), u"routeCovered");
    cancelProgressTimer();
    startSave(QStringLiteral("routeCovered"));
    if (MoviePlayerController *controller = player())
        startDetached(controller->pauseForAppLifecycle(), u"PlayerScreen", u"pauseForAppLifecycle");
}

void PlayerScreenState::startProgressTracking()
{
    m_progressTimer.cancel();
    m_progressTimer =
        Clock::instance().repeating(progressInterval, this, [this] { startSave(QStringLiteral("tick")); });
    emit progressTimerActiveChanged();
}

void PlayerScreenState::cancelProgressTimer()
{
    if (!m_progressTimer.isActive())
        return;
    m_progressTimer.cancel();
    emit progressTimerActiveChanged();
}

void PlayerScreenState::startSave(const QString &why)
{
    startDetached(saveProgress(), u"PlayerScreen", QStringLiteral("save progress (%1)").arg(why));
}

void PlayerScreenState::popInvoked(bool didPop)
{
    if (!didPop && !m_exitConfirmed)
        requestExitPlayback();
}

void PlayerScreenState::requestExitPlayback()
{
    if (m_disposing || m_exitDialogOpen || m_exitConfirmed)
        return;
    m_exitDialogOpen = true;
    emit exitDialogOpenChanged();
    emit exitDialogRequested();
}

void PlayerScreenState::exitDialogFinished(bool confirmed)
{
    if (!m_exitDialogOpen)
        return;
    m_exitDialogOpen = false;
    emit exitDialogOpenChanged();
    if (confirmed && !m_disposing)
        startDetached(finishConfirmedExit(), u"PlayerScreen", u"exit");
}

QCoro::Task<> PlayerScreenState::finishConfirmedExit()
{
    const LifetimeToken token = m_stateGuard.token();
    QCoro::Task<> saving = saveProgress();
    co_await std::move(saving);
    if (!token || m_disposing)
        co_return;
    m_exitConfirmed = true;
    emit exitConfirmedChanged();
    emit closeRequested();
}

void PlayerScreenState::tapped()
{
    m_tapTimer.cancel();
    m_tapTimer = Clock::instance().singleShot(doubleTapWindow, this, [this] {
        MoviePlayerController *controller = player();
        if (!controller || m_disposing)
            return;
        controller->toggleControlsOverlay();
        if (controller->controlsVisible())
            emit playPauseFocusRequested();
    });
}

void PlayerScreenState::doubleTapped()
{
    m_tapTimer.cancel();
    if (MoviePlayerController *controller = player()) {
        controller->registerInteraction();
        startDetached(controller->toggleFullscreen(), u"PlayerScreen", u"toggleFullscreen");
    }
}

void PlayerScreenState::overlayPressed()
{
    if (MoviePlayerController *controller = player())
        controller->registerInteraction();
}

void PlayerScreenState::retryPlayback()
{
    if (MoviePlayerController *controller = player())
        startDetached(controller->retry(), u"PlayerScreen", u"retry");
}

void PlayerScreenState::showAudioTrackSheet()
{
    MoviePlayerController *controller = player();
    if (controller && controller->audioTracks().size() >= 2) {
        emit audioSheetRequested();
        return;
    }
    showSnack(QStringLiteral("only_one_audio_track"), QStringLiteral("Only one audio track is available."));
}

void PlayerScreenState::chooseAudioTrack(int index)
{
    if (MoviePlayerController *controller = player())
        startDetached(controller->selectAudioTrack(index), u"PlayerScreen", u"selectAudioTrack");
}

void PlayerScreenState::toggleSubtitles() { startDetached(toggleSubtitlesTask(), u"PlayerScreen", u"toggleSubtitles"); }

QCoro::Task<> PlayerScreenState::toggleSubtitlesTask()
{
    MoviePlayerController *controller = player();
    if (!controller)
        co_return;
    const LifetimeToken token = m_stateGuard.token();
    QCoro::Task<bool> toggling = controller->toggleSubtitles();
    const bool toggled = co_await std::move(toggling);
    if (!toggled && token && !m_disposing)
        showSnack(QStringLiteral("no_subtitle_track"), QStringLiteral("No subtitle track available."));
}

void PlayerScreenState::showSnack(const QString &key, const QString &english)
{
    m_snackKey = key;
    m_snackText = english;
    emit snackChanged();
    emit snackRequested(key, english);
    m_snackTimer.cancel();
    m_snackTimer = Clock::instance().singleShot(snackDuration, this, [this] {
        m_snackKey.clear();
        m_snackText.clear();
        emit snackChanged();
    });
}

bool PlayerScreenState::isBackKey(int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                                  const QString &text) const
{
    const std::optional<TvKeyEvent> event =
        TvKeyEvent::fromQt(true, key, static_cast<Qt::KeyboardModifiers>(modifiers), autoRepeat, nativeScanCode, text);
    if (!event || event->kind != TvKeyKind::Down)
        return false;
    switch (event->logicalKey) {
    case TvLogicalKey::Escape:
    case TvLogicalKey::BrowserBack:
    case TvLogicalKey::Backspace:
    case TvLogicalKey::GameButtonB: return true;
    default: return false;
    }
}

void PlayerScreenState::followControlsVisibility()
{
    QObject::disconnect(m_controlsConnection);
    QObject::disconnect(m_errorConnection);
    if (MoviePlayerController *controller = player()) {
        m_controlsConnection = connect(controller, &MoviePlayerController::controlsVisibleChanged, this,
                                       &PlayerScreenState::onControlsVisibleChanged);
        m_errorConnection = connect(controller, &MoviePlayerController::errorMessageChanged, this,
                                    &PlayerScreenState::onErrorMessageChanged);
    }
}

void PlayerScreenState::stopFollowingControlsVisibility()
{
    QObject::disconnect(m_controlsConnection);
    QObject::disconnect(m_errorConnection);
    m_tapTimer.cancel();
    m_snackTimer.cancel();
}

void PlayerScreenState::onErrorMessageChanged()
{
    MoviePlayerController *controller = player();
    if (controller && !controller->errorMessage().trimmed().isEmpty() && !m_disposing)
        emit errorFocusRequested();
}

void PlayerScreenState::onControlsVisibleChanged()
{
    MoviePlayerController *controller = player();
    if (controller && !controller->controlsVisible() && !m_disposing)
        emit rootFocusRequested();
}

#include "moc_player_screen_state.cpp"
