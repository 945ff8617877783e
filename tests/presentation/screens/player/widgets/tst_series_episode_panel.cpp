// The episode panel's geometry: the free space around the rows and the scroll target that puts
// the highlighted row under the fixed frame.

#include "presentation/screens/player/widgets/series_episode_panel.h"

#include <QTest>

class TestSeriesEpisodePanel : public QObject {
    Q_OBJECT

private slots:
    void edgeSpace_data()
    {
        QTest::addColumn<double>("listHeight");
        QTest::addColumn<double>("space");
        // Half of what a row leaves free: (600 - 82) / 2 = 259, which lets the first and the last
        // row reach the middle. An area lower than a row would give a negative space, so it ends
        // at 0.
        QTest::newRow("tall area") << 600.0 << 259.0;
        QTest::newRow("one row high") << 82.0 << 0.0;
        QTest::newRow("lower than a row") << 60.0 << 0.0;
        QTest::newRow("not laid out") << 0.0 << 0.0;
    }
    void edgeSpace()
    {
        QFETCH(double, listHeight);
        QFETCH(double, space);
        QCOMPARE(SeriesEpisodePanelGeometry::edgeSpace(listHeight), space);
    }

    void scrollTarget_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("viewport");
        QTest::addColumn<double>("current");
        // A negative value can mark "no scroll" because none of the rows expects a real target
        // below 0.
        QTest::addColumn<double>("target"); // -1: no scroll
        QTest::newRow("empty list: no scroll") << 0 << 0 << 600.0 << 0.0 << -1.0;
        QTest::newRow("first row at the top already") << 0 << 5 << 600.0 << 0.0 << -1.0;
        // Rows follow each other every 90, so the fourth one (index 3) sits under the frame at 3 *
        // 90 = 270.
        QTest::newRow("fourth row") << 3 << 5 << 600.0 << 0.0 << 270.0;
        // 270.6 is 0.6 from the target and is left alone; 269 in the next row is exactly 1 away
        // and does scroll.
        QTest::newRow("less than 1 away: no scroll") << 3 << 5 << 600.0 << 270.6 << -1.0;
        QTest::newRow("1 away scrolls") << 3 << 5 << 600.0 << 269.0 << 270.0;
        // Index 9 is brought back to 4, the last of five, and 4 * 90 = 360.
        QTest::newRow("index past the end: the last row") << 9 << 5 << 600.0 << 0.0 << 360.0;
        QTest::newRow("negative index: the first row") << -2 << 5 << 600.0 << 90.0 << 0.0;
        QTest::newRow("wrap from the last row to the first") << 0 << 5 << 600.0 << 360.0 << 0.0;
        // There is no edge space here, so the row is centred by cutting it equally above and
        // below: (82 - 60) / 2 = 11. The third row gives 180 + 11 and the last 360 + 11.
        QTest::newRow("area lower than a row: first") << 0 << 5 << 60.0 << 0.0 << 11.0;
        QTest::newRow("area lower than a row: third") << 2 << 5 << 60.0 << 0.0 << 191.0;
        QTest::newRow("area lower than a row: last") << 4 << 5 << 60.0 << 0.0 << 371.0;
        QTest::newRow("one episode never scrolls") << 0 << 1 << 600.0 << 0.0 << -1.0;
        // With a height of 0 the middle of the second row is the target: 90 + 82 / 2 = 131.
        QTest::newRow("not laid out: clamped to the content") << 1 << 2 << 0.0 << 0.0 << 131.0;
    }
    void scrollTarget()
    {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(double, viewport);
        QFETCH(double, current);
        QFETCH(double, target);
        const std::optional<double> got = SeriesEpisodePanelGeometry::scrollTarget(index, count, viewport, current);
        if (target < 0) {
            // The value is read for the message only if there is one, since an empty optional must
            // not be dereferenced.
            QVERIFY2(!got, got ? qPrintable(QString::number(*got)) : "");
        } else {
            QVERIFY(got);
            QCOMPARE(*got, target);
        }
    }

    void rulesForQml()
    {
        SeriesEpisodePanelRules rules;
        QCOMPARE(rules.panelWidth(true), 360.0);
        QCOMPARE(rules.panelWidth(false), 280.0);
        // "No scroll" reaches QML as an invalid QVariant, so the caller has to test for it before
        // using the number.
        QVERIFY(!rules.scrollTarget(0, 0, 600, 0).isValid());
        QCOMPARE(rules.scrollTarget(2, 5, 600, 0).toDouble(), 180.0);
    }
};

QTEST_GUILESS_MAIN(TestSeriesEpisodePanel)
#include "tst_series_episode_panel.moc"
