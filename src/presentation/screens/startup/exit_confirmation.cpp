#include "presentation/screens/startup/exit_confirmation.h"

#include "platform/async/start_detached.h"
#include "presentation/services/playback_registry.h"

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
    m_open = true;
    emit openChanged();
    emit showRequested();
    return true;
}

void ExitConfirmation::answer(bool exit)
{
    if (!m_open)
        return;
    m_open = false;
    emit openChanged();
    if (exit)
        startDetached(stopPlaybackAndQuit(m_source), u"ExitConfirmation", u"exit");
}

void ExitConfirmation::setQuitHandler(QuitHandler handler) { quitHandler() = std::move(handler); }

QCoro::Task<> ExitConfirmation::stopPlaybackAndQuit(QString source)
{
    QCoro::Task<> stopping = PlaybackRegistry::instance().pauseAndStopAllPlayback(source);
    co_await std::move(stopping);
    if (quitHandler())
        quitHandler()();
    else
        QCoreApplication::quit();
}
