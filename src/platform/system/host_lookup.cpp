#include "platform/system/host_lookup.h"

#include "platform/async/clock.h"
#include "platform/async/with_timeout.h"

#include <QHostInfo>

#include <coroutine>
#include <memory>

namespace {

struct LookupState {
    bool done = false;
    QHostInfo info;
    std::coroutine_handle<> waiter;
    int id = -1;
};

// Resumes when QHostInfo answers (on this thread's event loop).
QCoro::Task<QHostInfo> resolve(std::shared_ptr<LookupState> state)
{
    struct Awaiter {
        std::shared_ptr<LookupState> state;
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
    auto state = std::make_shared<LookupState>();
    std::weak_ptr<LookupState> weak = state;
    state->id = QHostInfo::lookupHost(host, [weak](const QHostInfo &info) {
        auto s = weak.lock();
        if (!s || s->done) {
            return;
        }
        s->done = true;
        s->info = info;
        if (auto waiter = std::exchange(s->waiter, nullptr)) {
            waiter.resume();
        }
    });
    const int id = state->id;
    Clock &clock = m_clock ? *m_clock : Clock::instance();
    // On time-out the lookup is aborted and its waiting step released (its result is dropped).
    auto abort = [id, weak] {
        QHostInfo::abortHostLookup(id);
        if (auto s = weak.lock(); s && !s->done) {
            s->done = true;
            if (auto waiter = std::exchange(s->waiter, nullptr)) {
                waiter.resume();
            }
        }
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
