/*
 * Runs the life of a player screen: it creates the controller, starts playback, saves progress,
 * reacts to the application and the route coming and going, and handles exit. start() launches
 * initializePlayback(), which enters full screen, initialises the player, restores the position
 * and then begins the periodic saves. Derived classes fill in the controller, the restore and the
 * save. Asynchronous work is started detached, so each coroutine that touches the screen again
 * after a suspension first checks the lifetime token and then m_disposing. dispose() is the single
 * way down and takes effect once.
 */
#include "presentation/screens/player/player_screen_state.h"

#include "platform/async/start_detached.h"
#include "platform/log/debug_log.h"
#include "platform/state/provider_container.h"
#include "presentation/controllers/app_ui_mode_providers.h"
#include "presentation/screens/player/controllers/movie_player_controller.h"
#include "presentation/utils/tv_key_event.h"

#include <QGuiApplication>

namespace {
// A function-local static is built on first use, so it does not depend on the initialisation order
// of other translation units.
PlayerServices &playerScreenDefaultServices()
{
    static PlayerServices services;
    return services;
}
} // namespace

PlayerScreenState::PlayerScreenState(QObject *parent)
    : QObject(parent)
    , m_services(playerScreenDefaultServices())
{}

void PlayerScreenState::setDefaultPlayerServices(PlayerServices services)
{
    playerScreenDefaultServices() = std::move(services);
}

// QML calls this once the component's initial properties are set, so makeController() can read the
// stream URL and the other arguments.
void PlayerScreenState::componentComplete()
{
    start();
}

void PlayerScreenState::start()
{
    // A second start would replace a running controller, and a disposed screen must not come back
    // to life.
    if (m_controller || m_disposing)
        return;
    observeLifecycle();
    m_container = ProviderContainer::root();
    // Without a container there is no mode to read, and the screen takes the TV layout.
    bool tv = true;
    if (m_container)
        tv = m_container->read(appUiModeProvider).effectiveMode() == AppUiMode::Tv;
    m_controller = makeController(tv, m_services);
    // Connected before playback starts, so that an error raised during initialisation is already
    // noticed.
    followControlsVisibility();
    emit playerChanged();
    startDetached(initializePlayback(), u"PlayerScreen", u"initializePlayback");
    emit started();
}

QCoro::Task<> PlayerScreenState::initializePlayback()
{
    const LifetimeToken token = m_stateGuard.token();
    // The raw pointer is usable only while m_disposing is false, because dispose() gives the
    // controller up for deletion; hence the test after every await.
    MoviePlayerController *controller = m_controller.get();
    if (!controller)
        co_return;
    QCoro::Task<> entering = controller->enterFullscreenMode();
    co_await std::move(entering);
    if (!token || m_disposing)
        co_return;
    QCoro::Task<> initializing = controller->initialize();
    co_await std::move(initializing);
    if (!token || m_disposing)
        co_return;
    QCoro::Task<> restoring = restoreProgress();
    co_await std::move(restoring);
    if (!token || m_disposing)
        co_return;
    // Comes last so that the ticks started here begin after the stored position has been restored.
    startProgressTracking();
}

void PlayerScreenState::dispose()
{
    if (m_disposing)
        return;
    // Set before anything else: it stops repeated calls, and suspended coroutines that wake up
    // later see it and leave.
    m_disposing = true;
    logDebug(routeTag(), u"dispose");
    stopObservingLifecycle();
    cancelProgressTimer();
    // Must come before the controller is released, because savablePosition() reads the position
    // from it.
    startSave(QStringLiteral("dispose"));
    if (m_container)
        invalidateRecentList(*m_container);
    stopFollowingControlsVisibility();
    if (m_controller) {
        startDetached(m_controller->exitFullscreenMode(), u"PlayerScreen", u"exitFullscreenMode");
        m_controller->dispose();
        // Deleted on the event loop: tasks it started may still be on the stack.
        m_controller.release()->deleteLater();
        // Sent after the release, so listeners that read the player again no longer find the old
        // one.
        emit playerChanged();
    }
}

int PlayerScreenState::handleKey(bool pressed, int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                                 const QString &text, bool rootFocused)
{
    const std::optional<TvKeyEvent> event = TvKeyEvent::fromQt(
        pressed, key, static_cast<Qt::KeyboardModifiers>(modifiers), autoRepeat, nativeScanCode, text);
    return event ? keyAction(*event, rootFocused) : Ignored;
}

// Ignored is a final answer, while an empty result means the key is undecided and the caller goes
// on. Everything but a press is Ignored here, so a key acts on its way down and not again on
// release.
std::optional<PlayerScreenState::KeyAction> PlayerScreenState::commonKeyAction(const TvKeyEvent &event)
{
    if (event.kind != TvKeyKind::Down)
        return Ignored;
    switch (event.logicalKey) {
    case TvLogicalKey::GoBack: return Ignored;
    case TvLogicalKey::Escape:
    case TvLogicalKey::BrowserBack:
    case TvLogicalKey::Backspace:
    case TvLogicalKey::GameButtonB: return RequestClose;
    default: return std::nullopt;
    }
}

bool PlayerScreenState::isOkKey(TvLogicalKey key)
{
    switch (key) {
    case TvLogicalKey::Select:
    case TvLogicalKey::Enter:
    case TvLogicalKey::NumpadEnter:
    case TvLogicalKey::Space:
    case TvLogicalKey::GameButtonA: return true;
    default: return false;
    }
}

PlayerScreenState::KeyAction PlayerScreenState::overlayKeyAction(TvLogicalKey key, bool rootFocused)
{
    MoviePlayerController *controller = m_controller.get();
    // When a button or the seek bar has the focus rather than the root, the key is left for it to
    // handle.
    if (!controller || !rootFocused)
        return Ignored;
    const bool ok = isOkKey(key);
    KeyAction action = Ignored;
    switch (key) {
    case TvLogicalKey::ArrowUp: action = FocusPlayPause; break;
    case TvLogicalKey::ArrowDown: action = FocusSeekBar; break;
    case TvLogicalKey::ArrowLeft: action = FocusRewind; break;
    case TvLogicalKey::ArrowRight: action = FocusSubtitles; break;
    default: action = ok ? Handled : Ignored; break;
    }
    if (action == Ignored)
        return Ignored;
    // Only keys that are answered count as interaction; an ignored one returns above without
    // touching the controller.
    controller->registerInteraction();
    if (ok)
        startDetached(controller->playPause(), u"PlayerScreen", u"playPause");
    return action;
}

// Gives the position to store, or none without a controller, without an initialised video, or at
// or below the save threshold. The last case keeps a movie that has barely started from replacing
// an earlier stored position. A position of 90.5 seconds yields 90500.
std::optional<PlayerScreenState::SavablePosition> PlayerScreenState::savablePosition() const
{
    if (!m_controller)
        return std::nullopt;
    const VideoPlayerControllerPtr &handle = m_controller->activeVideoController();
    if (!handle || !handle->value().isInitialized)
        return std::nullopt;
    const qint64 positionMs = std::chrono::duration_cast<std::chrono::milliseconds>(handle->value().position).count();
    if (positionMs <= saveThresholdMs)
        return std::nullopt;
    return SavablePosition{
        positionMs, std::chrono::duration_cast<std::chrono::milliseconds>(handle->value().duration).count()};
}

// Covers only timers and connections, whose callbacks would reach a destroyed object. Saving and
// releasing the controller belong to dispose(), which relies on overrides that are gone by this
// point.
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
    // The old connection goes first, otherwise replacing the notifier would handle each state
    // change twice. Passing null leaves the screen unobserved.
    QObject::disconnect(m_lifecycleConnection);
    m_notifier = notifier;
    if (notifier)
        m_lifecycleConnection = connect(notifier, &AppLifecycleNotifier::stateChanged, this,
                                        &PlayerScreenState::didChangeAppLifecycleState);
}

namespace {
// A QPointer turns null when the notifier is destroyed, and observeLifecycle() then falls back to
// one of its own.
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
    // A notifier set on this screen wins over the shared default, and a private one is made only
    // when neither exists.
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
        // Stopped before the save, so no tick follows while the application is in the background;
        // resumed starts it again.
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
    // A route can become visible while the screen is being torn down; tracking must not restart
    // then.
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
    // Started before the pause below, so the position is read while the player is still as the
    // user left it.
    startSave(QStringLiteral("routeCovered"));
    if (MoviePlayerController *controller = player())
        startDetached(controller->pauseForAppLifecycle(), u"PlayerScreen", u"pauseForAppLifecycle");
}

void PlayerScreenState::startProgressTracking()
{
    // Cancelling first keeps a single timer when tracking is already running, and the interval
    // then counts from now.
    m_progressTimer.cancel();
    m_progressTimer =
        Clock::instance().repeating(progressInterval, this, [this] { startSave(QStringLiteral("tick")); });
    emit progressTimerActiveChanged();
}

void PlayerScreenState::cancelProgressTimer()
{
    // Silent when no timer runs, so repeated calls from covering, pausing and disposing do not
    // send needless change signals.
    if (!m_progressTimer.isActive())
        return;
    m_progressTimer.cancel();
    emit progressTimerActiveChanged();
}

void PlayerScreenState::startSave(const QString &why)
{
    // The reason goes only into the task's label; what is saved is the same for all of them.
    startDetached(saveProgress(), u"PlayerScreen", QStringLiteral("save progress (%1)").arg(why));
}

void PlayerScreenState::popInvoked(bool didPop)
{
    // A pop that was refused turns into the exit question. After a confirmed exit nothing is
    // asked, or the closing that the user agreed to would bring the question up again.
    if (!didPop && !m_exitConfirmed)
        requestExitPlayback();
}

void PlayerScreenState::requestExitPlayback()
{
    // One question at a time: further back presses while it is open, or after it was confirmed,
    // have no effect.
    if (m_disposing || m_exitDialogOpen || m_exitConfirmed)
        return;
    m_exitDialogOpen = true;
    emit exitDialogOpenChanged();
    emit exitDialogRequested();
}

void PlayerScreenState::exitDialogFinished(bool confirmed)
{
    // A dialog may report its end more than once; the first report clears the flag and later ones
    // stop here.
    if (!m_exitDialogOpen)
        return;
    m_exitDialogOpen = false;
    emit exitDialogOpenChanged();
    if (confirmed && !m_disposing)
        startDetached(finishConfirmedExit(), u"PlayerScreen", u"exit");
    // Cancelled after the controls hid behind it: the focus goes to the root, not a hidden button.
    MoviePlayerController *controller = player();
    if (!confirmed && !m_disposing && controller && !controller->controlsVisible())
        emit rootFocusRequested();
}

// Waits for the save before asking to close, whereas dispose() only starts one and carries on.
QCoro::Task<> PlayerScreenState::finishConfirmedExit()
{
    const LifetimeToken token = m_stateGuard.token();
    QCoro::Task<> saving = saveProgress();
    co_await std::move(saving);
    if (!token || m_disposing)
        co_return;
    // Must be set before closeRequested, since popInvoked() checks it when the close leads to a
    // pop.
    m_exitConfirmed = true;
    emit exitConfirmedChanged();
    emit closeRequested();
}

void PlayerScreenState::tapped()
{
    // A single tap acts only after the double-tap window has passed. doubleTapped() cancels the
    // timer within it, so a double tap toggles full screen without flashing the controls.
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
    // A sheet with one entry offers no choice, so with fewer than two tracks a short message
    // appears instead.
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
    // A false result means no subtitle track could be toggled. The token is tested before
    // m_disposing because the screen may have gone during the await.
    if (!toggled && token && !m_disposing)
        showSnack(QStringLiteral("no_subtitle_track"), QStringLiteral("No subtitle track available."));
}

void PlayerScreenState::showSnack(const QString &key, const QString &english)
{
    m_snackKey = key;
    m_snackText = english;
    emit snackChanged();
    emit snackRequested(key, english);
    // Restarting the timer gives a new message its full time; otherwise the timer of the previous
    // one would clear it early.
    m_snackTimer.cancel();
    m_snackTimer = Clock::instance().singleShot(snackDuration, this, [this] {
        m_snackKey.clear();
        m_snackText.clear();
        emit snackChanged();
    });
}

// Asks commonKeyAction() as if the key were being pressed, so the answer depends on the key alone
// and always agrees with handleKey() about what closes the screen.
bool PlayerScreenState::isBackKey(int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                                  const QString &text) const
{
    const std::optional<TvKeyEvent> event =
        TvKeyEvent::fromQt(true, key, static_cast<Qt::KeyboardModifiers>(modifiers), autoRepeat, nativeScanCode, text);
    return event && commonKeyAction(*event) == RequestClose;
}

void PlayerScreenState::followControlsVisibility()
{
    // Dropping earlier connections first keeps a second call from doubling the focus requests.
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
    // A pending tap or message would otherwise fire during teardown, after the controller has been
    // given up.
    m_tapTimer.cancel();
    m_snackTimer.cancel();
}

void PlayerScreenState::onErrorMessageChanged()
{
    MoviePlayerController *controller = player();
    // The signal also fires when the error is cleared, so a blank text, spaces included, moves no
    // focus.
    if (controller && !controller->errorMessage().trimmed().isEmpty() && !m_disposing)
        emit errorFocusRequested();
}

// Sends the focus to the root when the controls hide, since a hidden button could not use it. A
// request held back by the open exit question is made up for in exitDialogFinished() when the user
// cancels.
void PlayerScreenState::onControlsVisibleChanged()
{
    MoviePlayerController *controller = player();
    // The exit question keeps the focus while the controls hide behind it.
    if (controller && !controller->controlsVisible() && !m_disposing && !m_exitDialogOpen)
        emit rootFocusRequested();
}

#include "moc_player_screen_state.cpp"
