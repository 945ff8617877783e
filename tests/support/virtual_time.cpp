#include "support/virtual_time.h"

#include "platform/async/clock.h"
#include "support/log_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>

#include <unistd.h>

namespace TestSupport {

namespace {

// Whether a thread of this process other than the calling one is ready to run but has not had
// the processor yet (Linux's /proc): on a loaded machine the network's thread can sit so for a
// while with a reply in hand.
bool anotherThreadRunnable()
{
    const QString self = QString::number(gettid());
    const QDir tasks(QStringLiteral("/proc/self/task"));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : ids) {
        if (id == self)
            continue;
        QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "tid (name) state ...": the name may hold spaces and brackets.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close >= 0 && close + 2 < line.size() && line.at(close + 2) == 'R')
            return true;
    }
    return false;
}

// Runs the event loop for `turns` turns of about 10 ms each (until `done` holds). Counted in
// turns, not milliseconds: on a loaded machine each turn takes longer, and so does the wait.
bool waitTurns(const std::function<bool()> &done, int turns)
{
    for (int i = 0; i < turns; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done())
            return true;
        QTest::qSleep(10);
    }
    return done();
}

} // namespace

void waitWithVirtualTime(const std::function<bool()> &done, VirtualClock &clock, const LogCapture *log, int rounds,
                         int waitMs)
{
    qsizetype seen = -1;
    for (int i = 0; i < rounds && !done(); ++i) {
        if (waitTurns(done, std::max(1, waitMs / 10)))
            break;
        if (log) {
            const qsizetype lines = log->lines().size();
            if (lines != seen) {
                seen = lines;
                continue;
            }
        }
        // Up to a second more while another thread still has work to do.
        for (int busy = 0; busy < 50 && anotherThreadRunnable(); ++busy) {
            if (waitTurns(done, 2))
                return;
        }
        const qint64 next = clock.nextDueMs();
        clock.advance(std::chrono::milliseconds(next < 0 ? 1 : std::max<qint64>(1, next - clock.nowMs())));
    }
}

} // namespace TestSupport
