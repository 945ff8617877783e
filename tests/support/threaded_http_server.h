#pragma once

// A ScriptedHttpServer answering on a thread of its own, so that a test can measure its own
// event loop while large bodies are served, and a gap meter for that loop.

#include "support/scripted_http_server.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>

namespace TestSupport {

class ThreadedHttpServer {
public:
    // `setUp` scripts the server on its thread before any request can reach it.
    explicit ThreadedHttpServer(const std::function<void(ScriptedHttpServer &)> &setUp)
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this, &setUp] {
                m_server = new ScriptedHttpServer;
                setUp(*m_server);
            },
            Qt::BlockingQueuedConnection);
    }
    ~ThreadedHttpServer()
    {
        QMetaObject::invokeMethod(
            &m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    ThreadedHttpServer(const ThreadedHttpServer &) = delete;
    ThreadedHttpServer &operator=(const ThreadedHttpServer &) = delete;

    // Reads only what does not change once scripted (address, listening state).
    [[nodiscard]] const ScriptedHttpServer &server() const { return *m_server; }

private:
    QThread m_thread;
    QObject m_context;
    ScriptedHttpServer *m_server = nullptr;
};

// Notes the time between turns of the calling thread's event loop (a zero-interval timer).
class EventLoopGapMeter {
public:
    EventLoopGapMeter()
    {
        m_ticker.setInterval(0);
        QObject::connect(&m_ticker, &QTimer::timeout, &m_ticker, [this] { turn(); });
        m_clock.start();
        m_ticker.start();
    }

    // Counts a turn now (for work that ran outside the timer's turns).
    void turn()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        m_longestNs = std::max(m_longestNs, now - m_lastNs);
        m_longestCpuNs = std::max(m_longestCpuNs, cpu - m_lastCpuNs);
        m_lastNs = now;
        m_lastCpuNs = cpu;
        ++m_turns;
    }
    // The CPU time this thread has used, in nanoseconds.
    static qint64 threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    void stop() { m_ticker.stop(); }

    [[nodiscard]] double longestMs() const { return double(m_longestNs) / 1e6; }
    // The most CPU time the thread spent in one turn: a long turn without it was the machine's
    // (another process ran), not this thread's work.
    [[nodiscard]] double longestCpuMs() const { return double(m_longestCpuNs) / 1e6; }
    [[nodiscard]] int turns() const { return m_turns; }
    [[nodiscard]] qint64 elapsedMs() const { return m_clock.elapsed(); }

private:
    QElapsedTimer m_clock;
    QTimer m_ticker;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
    qint64 m_lastCpuNs = threadCpuNs();
    qint64 m_longestCpuNs = 0;
    int m_turns = 0;
};

} // namespace TestSupport
