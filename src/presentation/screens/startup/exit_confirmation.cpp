/*
 * Runs the exit question as a small open/closed state and, on a confirmed exit, stops playback
 * before closing the application. A request opens the state and asks the page to show its dialog;
 * the answer closes it and may start the detached shutdown, which awaits the player registry
 * before quitting.
 */
#include "presentation/screens/startup/exit_confirmation.h"

#include "platform/async/start_detached.h"
#include "presentation/services/playback_registry.h"
#include "presentation/utils/tv_remote_key_matcher.h"

#include <QCoreApplication>

namespace {

ExitConfirmation::QuitHandler &quitHandler()
{
    static ExitConfirmation::QuitHandler handler;
    return handler;
}

} // namespace

ExitConfirmation::ExitConfirmation(QObject *parent)
    : QObject(parent)
{}

ExitConfirmation::~ExitConfirmation() = default;

void ExitConfirmation::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
}

bool ExitConfirmation::request()
{
    if (m_open)
        return false;
    // Set before the signals, so a handler that calls request() again gets false instead of a
    // second question.
    m_open = true;
    emit openChanged();
    emit showRequested();
    return true;
}

void ExitConfirmation::answer(bool exit)
{
    if (!m_open)
        return;
    // Cleared first: when a dialog reports accepted and then closed, the later answer(false)
    // returns early and the exit stands.
    m_open = false;
    emit openChanged();
    if (exit)
        startDetached(stopPlaybackAndQuit(m_source), u"ExitConfirmation", u"exit");
}

bool ExitConfirmation::isCloseKey(int key, int modifiers, bool autoRepeat, quint32 nativeScanCode,
                                  const QString &text) const
{
    const std::optional<TvKeyEvent> event =
        TvKeyEvent::fromQt(true, key, Qt::KeyboardModifiers(modifiers), autoRepeat, nativeScanCode, text);
    if (!event || event->kind != TvKeyKind::Down)
        return false;
    return TvRemoteKeyMatcher::isBackEvent(*event) || TvRemoteKeyMatcher::isPlatformPopBackEvent(*event);
}

void ExitConfirmation::setQuitHandler(QuitHandler handler) { quitHandler() = std::move(handler); }

QCoro::Task<> ExitConfirmation::stopPlaybackAndQuit(QString source)
{
    QCoro::Task<> stopping = PlaybackRegistry::instance().pauseAndStopAllPlayback(source);
    co_await std::move(stopping);
    // With no handler installed the std::function is empty, and the event loop is quit instead.
    if (quitHandler())
        quitHandler()();
    else
        QCoreApplication::quit();
}

#include "moc_exit_confirmation.cpp"
