/*
 * Checks that the provisioning URL and the probe host are taken from environment variables and
 * fall back to built-in defaults.
 */
#include <QTest>

#include "config/app_settings.h"

class TestAppSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void overridesAndDefaults_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expectedUrl");
        QTest::newRow("unset") << QByteArray() << QString::fromLatin1(AppSettings::defaultProvisioningUrl);
        QTest::newRow("blank") << QByteArray("   ") << QString::fromLatin1(AppSettings::defaultProvisioningUrl);
        // The expected URL lacks the trailing slash of the value set.
        QTest::newRow("override") << QByteArray("http://127.0.0.1:9000/") << QStringLiteral("http://127.0.0.1:9000");
    }
    void overridesAndDefaults()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expectedUrl);
        // Only the null array of "unset" removes the variable; the three spaces of "blank" are
        // really set, so both ways to the default are tried.
        if (value.isNull())
            qunsetenv(AppSettings::provisioningUrlVariable);
        else
            qputenv(AppSettings::provisioningUrlVariable, value);
        QCOMPARE(AppSettings::provisioningBaseUrl(), expectedUrl);
        qunsetenv(AppSettings::provisioningUrlVariable);
    }
    void probeHostOverride()
    {
        qputenv(AppSettings::probeHostVariable, "localhost");
        QCOMPARE(AppSettings::reachabilityProbeHost(), QStringLiteral("localhost"));
        qunsetenv(AppSettings::probeHostVariable);
        // Reading again after the unset must give the default, so the first answer may not be
        // cached.
        QCOMPARE(AppSettings::reachabilityProbeHost(), QString::fromLatin1(AppSettings::defaultProbeHost));
    }
};

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_app_settings.moc"
