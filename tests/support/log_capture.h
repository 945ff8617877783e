#pragma once

// Records every Qt message line while it lives, and passes each on to the handler that was
// installed before it (so QTest::ignoreMessage keeps working). One capture at a time.
//
//     TestSupport::LogCapture capture;                  // e.g. a member set up in initTestCase
//     ... run the suite ...
//     QVERIFY2(capture.linesRevealing({token, password}).isEmpty(), ...);

#include <QString>
#include <QStringList>

namespace TestSupport {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    [[nodiscard]] QStringList lines() const;
    // Lines holding any of the secrets, or any part of one `minPart` characters long or longer.
    [[nodiscard]] QStringList linesRevealing(const QStringList &secrets, qsizetype minPart = 6) const;
    void clear();
};

} // namespace TestSupport
