/*
 * Resolves host names with a time limit, bridging QHostInfo's slot call to a coroutine. The
 * receiver and the waiting coroutine meet in a shared state: the answer or the time-out finishes
 * it, and that resumes the waiter. The fake replaces this with a table and an optional delay.
 */
#include "platform/system/host_lookup.h"

#include "platform/async/clock.h"
#include "platform/async/with_timeout.h"

#include <QHostInfo>

#include <coroutine>
#include <memory>

struct HostLookupState {
    bool done = false;
    QHostInfo info;
    std::coroutine_handle<> waiter;
    int id = -1;

    void finish(const QHostInfo &answer)
    {
        // An answer and an abort can both arrive; the first one counts. The waiter is cleared
        // before it is resumed, so it cannot be resumed twice.
        if (done)
            return;
        done = true;
        info = answer;
        if (auto handle = std::exchange(waiter, nullptr))
            handle.resume();
    }
};

void HostLookupAnswer::answered(const QHostInfo &info)
{
    if (const auto state = m_state.lock())
        state->finish(info);
}

namespace {

// Resumes when QHostInfo answers (on this thread's event loop).
QCoro::Task<QHostInfo> resolve(std::shared_ptr<HostLookupState> state)
{
    struct Awaiter {
        std::shared_ptr<HostLookupState> state;
        // An answer that is already there is returned without suspending, since no later call
        // would resume the waiter.
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiter = handle; }
        QHostInfo await_resume() const { return state->info; }
    };
    Awaiter awaiter{state};
    co_return co_await awaiter;
}

} // namespace

QCoro::Task<QList<QHostAddress>> SystemHostLookup::lookup(QString host, std::chrono::milliseconds timeout)
{
    auto state = std::make_shared<HostLookupState>();
    std::weak_ptr<HostLookupState> weak = state;
    // Lives in this coroutine's frame, so the receiver exists for as long as the lookup is awaited
    // and goes away with it.
    const auto answer = std::make_unique<HostLookupAnswer>(weak);
    state->id = QHostInfo::lookupHost(host, answer.get(), SLOT(answered(QHostInfo)));
    const int id = state->id;
    Clock &clock = m_clock ? *m_clock : Clock::instance();
    // On time-out the lookup is aborted and its waiting step released (its result is dropped).
    auto abort = [id, weak] {
        QHostInfo::abortHostLookup(id);
        if (auto s = weak.lock())
            s->finish(QHostInfo(id));
    };
    QCoro::Task<QHostInfo> resolving = resolve(state);
    QCoro::Task<QHostInfo> bounded = withTimeout(std::move(resolving), timeout, abort, clock);
    const QHostInfo info = co_await bounded;
    if (info.error() != QHostInfo::NoError) {
        throw HostLookupException(info.errorString());
    }
    co_return info.addresses();
}

QCoro::Task<QList<QHostAddress>> FakeHostLookup::lookup(QString host, std::chrono::milliseconds timeout)
{
    m_lookedUp << host;
    // Looked up before the delay, so a later setAnswer() does not affect this call. The flag
    // separates an unknown host, which throws, from a known one with an empty address list.
    const bool known = m_answers.contains(host);
    const QList<QHostAddress> addresses = m_answers.value(host);
    if (m_latency.count() > 0) {
        QCoro::Task<> latency = Clock::instance().delay(m_latency);
        QCoro::Task<> bounded = withTimeout(std::move(latency), timeout);
        co_await bounded;
    }
    if (!known) {
        throw HostLookupException(QStringLiteral("Host not found"));
    }
    co_return addresses;
}

#include "moc_host_lookup.cpp"
