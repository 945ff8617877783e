/*
 * Runs a private dbus-daemon, exports a fake screen saver on one connection and drives
 * SystemScreenWakeLock through another, so requests cross a real bus without touching the user's
 * desktop. The lock's effect is judged from the calls the fake records. The daemon's address, read
 * once before the tests, is shared by both of them. The second test relies on the first having
 * given up the service name.
 */
#include "platform/system/screen_wake_lock.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QtTest>

// Stands in for the desktop's screen saver on a private session bus.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList calls;
    // Incremented before it is returned, so the first inhibition gets cookie 42 and the second 43;
    // the expected UnInhibit calls below depend on this.
    uint nextCookie = 41;

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        Q_UNUSED(application);
        calls << QStringLiteral("Inhibit:") + reason;
        return ++nextCookie;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit:%1").arg(cookie); }
};

class TstScreenWakeLock : public QObject {
    Q_OBJECT

    QProcess m_daemon;
    QString m_address;

private slots:
    void initTestCase()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        // A skip here, before the first test, skips the tests too, since they have no bus address
        // to connect to.
        if (!m_daemon.waitForStarted(5000)) {
            QSKIP("dbus-daemon is not available");
        }
        // Waits for a whole line, because reading earlier could return a truncated address.
        QTRY_VERIFY_WITH_TIMEOUT(m_daemon.canReadLine(), 5000);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
    }

    void cleanupTestCase()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }

    void inhibitsAndReleases()
    {
        QDBusConnection host = QDBusConnection::connectToBus(m_address, QStringLiteral("host"));
        QVERIFY(host.isConnected());
        FakeScreenSaver saver;
        QVERIFY(host.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        QVERIFY(host.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                    QDBusConnection::ExportAllSlots));

        QDBusConnection client = QDBusConnection::connectToBus(m_address, QStringLiteral("client"));
        SystemScreenWakeLock lock(client);
        QCoro::waitFor(lock.enable());
        QVERIFY(lock.isEnabled());
        QCoro::waitFor(lock.enable()); // held already: no second inhibition
        QCOMPARE(saver.calls, QStringList{QStringLiteral("Inhibit:Playing video")});
        QCoro::waitFor(lock.disable());
        QCOMPARE(saver.calls.last(), QStringLiteral("UnInhibit:42"));

        // Asked on and off before the service answers: it ends released.
        saver.calls.clear();
        // The fake lives in this thread and can answer only when the event loop runs. Nothing runs
        // it between these two calls, so disable() is called before a cookie exists.
        auto on = lock.enable();
        auto off = lock.disable();
        QCoro::waitFor(on);
        QCoro::waitFor(off);
        // Retried because the release may reach the fake after both tasks have ended. Cookie 43
        // shows that the late inhibition itself was released.
        QTRY_COMPARE(saver.calls,
                     (QStringList{QStringLiteral("Inhibit:Playing video"), QStringLiteral("UnInhibit:43")}));
        QVERIFY(!lock.isEnabled());

        host.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        host.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        QDBusConnection::disconnectFromBus(QStringLiteral("host"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    // No screen saver service, or no bus at all: enabling does nothing and never fails.
    void withoutServiceOrBus()
    {
        QDBusConnection client = QDBusConnection::connectToBus(m_address, QStringLiteral("lonely"));
        SystemScreenWakeLock withoutService(client);
        QCoro::waitFor(withoutService.enable());
        QCoro::waitFor(withoutService.disable());
        QDBusConnection::disconnectFromBus(QStringLiteral("lonely"));

        QDBusConnection none =
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
        QVERIFY(!none.isConnected());
        SystemScreenWakeLock withoutBus(none);
        QCoro::waitFor(withoutBus.enable());
        // The lock reports enabled although no service granted anything: the flag follows the
        // request, not the desktop's answer.
        QVERIFY(withoutBus.isEnabled());
        QCoro::waitFor(withoutBus.disable());
    }
};

QTEST_GUILESS_MAIN(TstScreenWakeLock)
#include "tst_screen_wake_lock.moc"
