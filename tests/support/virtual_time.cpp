#include "support/virtual_time.h"

#include "platform/async/clock.h"
#include "support/log_capture.h"

#include <QTest>

#include <algorithm>

namespace TestSupport {

void waitWithVirtualTime(const std::function<bool()> &done, VirtualClock &clock, const LogCapture *log, int rounds,
                         int waitMs)
{
    qsizetype seen = -1;
    for (int i = 0; i < rounds && !done(); ++i) {
        if (QTest::qWaitFor(done, waitMs))
            break;
        if (log) {
            const qsizetype lines = log->lines().size();
            if (lines != seen) {
                seen = lines;
                continue;
            }
        }
        const qint64 next = clock.nextDueMs();
        clock.advance(std::chrono::milliseconds(next < 0 ? 1 : std::max<qint64>(1, next - clock.nowMs())));
    }
}

} // namespace TestSupport
