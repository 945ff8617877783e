#pragma once

// The longest time the event loop of this thread waited between two of its turns (a frame lasts
// 16 ms), found with a zero-interval timer that runs on every turn; and the most processor time
// this thread spent in one such step, which leaves out what a busy machine adds to the wall time.

#include <QObject>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>

namespace BenchInputs {

inline double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct TurnWatch {
    QTimer timer;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
    double lastCpu = threadCpuSeconds();
    double maxSeconds = 0;
    double maxCpuSeconds = 0;

    TurnWatch()
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
        timer.start();
    }
    void tick()
    {
        const auto now = std::chrono::steady_clock::now();
        const double cpu = threadCpuSeconds();
        maxSeconds = std::max(maxSeconds, std::chrono::duration<double>(now - last).count());
        maxCpuSeconds = std::max(maxCpuSeconds, cpu - lastCpu);
        last = now;
        lastCpu = cpu;
    }
};

} // namespace BenchInputs
