/*
 * Holds the message on screen, those waiting behind it and the timer that ends it. A message is
 * either queued or presented at once. The timer and outside callers both end it through dismiss,
 * which presents the next waiting message or hides the bar.
 */
#include "presentation/widgets/snack_bar_host.h"

SnackBarHostState::SnackBarHostState(QObject *parent)
    : QObject(parent)
{}

SnackBarHostState::SnackBarHostState(Policy policy, std::chrono::milliseconds duration, QObject *parent)
    : QObject(parent)
    , m_policy(policy)
    , m_duration(duration)
{}

SnackBarHostState::~SnackBarHostState() { m_timer.cancel(); }

void SnackBarHostState::setPolicy(Policy policy)
{
    if (m_policy == policy)
        return;
    m_policy = policy;
    emit policyChanged();
}

void SnackBarHostState::setDurationMs(int ms)
{
    const std::chrono::milliseconds duration{qMax(1, ms)};
    if (m_duration == duration)
        return;
    // Applies from the next message on; a running timer is left as it is.
    m_duration = duration;
    emit durationChanged();
}

void SnackBarHostState::show(const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    if (m_shown && m_policy == Policy::Queue) {
        m_pending.enqueue(text);
        emit pendingCountChanged();
        return;
    }
    present(text);
}

void SnackBarHostState::dismiss()
{
    m_timer.cancel();
    if (!m_pending.isEmpty()) {
        const QString next = m_pending.dequeue();
        emit pendingCountChanged();
        present(next);
        return;
    }
    if (!m_shown)
        return;
    m_shown = false;
    emit currentChanged();
}

void SnackBarHostState::clear()
{
    // Emptied first, or dismiss would present the next waiting message.
    if (!m_pending.isEmpty()) {
        m_pending.clear();
        emit pendingCountChanged();
    }
    dismiss();
}

void SnackBarHostState::present(const QString &text)
{
    // A replaced message's timer may still be running and would cut the new one short.
    m_timer.cancel();
    m_text = text;
    m_shown = true;
    m_timer = Clock::instance().singleShot(m_duration, this, [this] { dismiss(); });
    emit currentChanged();
}

#include "moc_snack_bar_host.cpp"
