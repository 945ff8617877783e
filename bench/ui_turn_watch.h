#pragma once

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>

// Thread CPU time of the calling thread, in milliseconds.
inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Each event-loop turn's own CPU time on the UI thread: a 1 ms timer reads the thread's CPU
// clock whenever it gets to run, so the gap between two readings is the CPU spent by whatever
// ran in between (the load of the machine does not count). `worstMs` is the longest such gap
// since the last reset; `totalMs` the CPU of the thread since then.
class UiTurnWatch : public QObject {
public:
    UiTurnWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { sample(); });
        reset();
        m_timer.start();
    }

    void reset()
    {
        m_last = threadCpuMs();
        m_start = m_last;
        m_worst = 0;
    }
    // Counts the work since the last reading (call at the end of a measured stretch).
    void sample()
    {
        const double now = threadCpuMs();
        m_worst = std::max(m_worst, now - m_last);
        m_last = now;
    }
    [[nodiscard]] double worstMs() const { return m_worst; }
    [[nodiscard]] double totalMs() const { return threadCpuMs() - m_start; }

private:
    QTimer m_timer;
    double m_last = 0;
    double m_start = 0;
    double m_worst = 0;
};
