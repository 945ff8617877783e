/*
 * Collects Qt log messages in one process-wide list that the message handler fills and the capture
 * object reads. Constructing a capture empties the list and installs the handler; destroying it
 * puts the earlier handler back. A mutex guards the list, as messages can come from different
 * threads.
 */
#include "support/log_capture.h"

#include <QMutex>
#include <QtGlobal>

namespace TestSupport {

namespace {

QMutex &mutex()
{
    static QMutex m;
    return m;
}

QStringList &captured()
{
    static QStringList lines;
    return lines;
}

QtMessageHandler g_previous = nullptr;
bool g_active = false;

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&mutex());
        if (g_active)
            captured().append(message);
    }
    // Called outside the lock, so a slow earlier handler does not hold up threads that read the
    // lines.
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&mutex());
    captured().clear();
    g_active = true;
    g_previous = qInstallMessageHandler(handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(g_previous);
    QMutexLocker lock(&mutex());
    g_active = false;
    g_previous = nullptr;
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&mutex());
    return captured();
}

QStringList LogCapture::linesRevealing(const QStringList &secrets, qsizetype minPart) const
{
    QStringList out;
    const QStringList all = lines();
    for (const QString &line : all) {
        bool reveals = false;
        for (const QString &secret : secrets) {
            // Slides a window over the secret: "abcdefgh" with minPart 6 tries "abcdef", "bcdefg"
            // and "cdefgh", and a longer leaked part contains one of these. A shorter secret is
            // tried whole, and an empty one matches nothing.
            const qsizetype part = qMin(minPart, secret.size());
            for (qsizetype i = 0; part > 0 && i + part <= secret.size() && !reveals; ++i)
                reveals = line.contains(QStringView(secret).mid(i, part));
            if (reveals)
                break;
        }
        if (reveals)
            out.append(line);
    }
    return out;
}

void LogCapture::clear()
{
    QMutexLocker lock(&mutex());
    captured().clear();
}

} // namespace TestSupport
