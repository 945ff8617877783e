// The screen-layout rules with the numbers they are specified by.

#include "presentation/theme/theme_singleton.h"
#include "presentation/utils/screen_layout.h"

#include <QTest>

#include <cmath>
#include <limits>

// QTest keeps table cells by metatype, so the enum is registered at global scope before addColumn
// and QFETCH use it.
Q_DECLARE_METATYPE(AppUiMode)

class TestScreenLayout : public QObject {
    Q_OBJECT

private slots:
    // Each row gives one screen size and the answers of four predicates. Neighbouring rows sit one
    // unit apart to show whether a limit itself counts: 640x360 passes as a television, 639x360
    // does not.
    void predicates_data()
    {
        QTest::addColumn<AppUiMode>("mode");
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<bool>("likelyTv");
        QTest::addColumn<bool>("wideSidebar");
        QTest::addColumn<bool>("smallPhone");
        QTest::addColumn<bool>("threeColumn");
        // Comparisons with NaN are false, so a rule phrased as "not too small" would let an
        // unknown size through. The NaN rows expect false in the four answer columns.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const AppUiMode tv = AppUiMode::Tv;
        const AppUiMode mobile = AppUiMode::Mobile;
        QTest::newRow("tv 1920x1080") << tv << 1920.0 << 1080.0 << true << true << false << true;
        QTest::newRow("tv 960x540 landscape") << tv << 960.0 << 540.0 << true << true << false << true;
        // Landscape is enough for the wide sidebar, but three columns need more room: 880x500
        // fails where 900x520 passes.
        QTest::newRow("tv 880x500 landscape only") << tv << 880.0 << 500.0 << true << true << false << false;
        QTest::newRow("tv 900x520 exactly") << tv << 900.0 << 520.0 << true << true << false << true;
        // The shorter side of 600 makes this a television even in portrait. The wide sidebar stays
        // off because the width does not exceed the height, as with the square 600x600 below.
        QTest::newRow("tv portrait 600x900") << tv << 600.0 << 900.0 << true << false << false << false;
        QTest::newRow("tv 640x360 exactly") << tv << 640.0 << 360.0 << true << true << false << false;
        QTest::newRow("tv 639x360") << tv << 639.0 << 360.0 << false << false << false << false;
        QTest::newRow("tv square 599x599") << tv << 599.0 << 599.0 << false << false << false << false;
        QTest::newRow("tv square 600x600") << tv << 600.0 << 600.0 << true << false << false << false;
        QTest::newRow("tv phone 390x844") << tv << 390.0 << 844.0 << false << false << false << false;
        QTest::newRow("mobile phone 390x844") << mobile << 390.0 << 844.0 << false << false << true << false;
        QTest::newRow("mobile tablet 800x1280") << mobile << 800.0 << 1280.0 << false << false << false << false;
        QTest::newRow("mobile 1920x1080") << mobile << 1920.0 << 1080.0 << false << false << false << false;
        // The shorter side decides, here the height of 499 in spite of a width of 900. At 500 the
        // answer is already false.
        QTest::newRow("mobile 499 short side") << mobile << 900.0 << 499.0 << false << false << true << false;
        QTest::newRow("mobile 500 short side") << mobile << 900.0 << 500.0 << false << false << false << false;
        QTest::newRow("tv NaN height") << tv << 1920.0 << nan << false << false << false << false;
        QTest::newRow("tv NaN width") << tv << nan << 1080.0 << false << false << false << false;
        // The height of 300 alone would be below the phone limit, yet the unknown width keeps the
        // answer false.
        QTest::newRow("mobile NaN width") << mobile << nan << 300.0 << false << false << false << false;
    }
    void predicates()
    {
        QFETCH(AppUiMode, mode);
        QFETCH(double, w);
        QFETCH(double, h);
        const QSizeF size(w, h);
        // QTEST compares with the named column of the current row, so the expected values need no
        // QFETCH.
        QTEST(isLikelyTvViewport(mode, size), "likelyTv");
        QTEST(useMediaWideSidebarLayout(mode, size), "wideSidebar");
        QTEST(useMediaSmallPhoneLayout(mode, size), "smallPhone");
        QTEST(useLiveTvThreeColumnBreakpoint(mode, size), "threeColumn");
    }

    void sizing_data()
    {
        QTest::addColumn<AppUiMode>("mode");
        QTest::addColumn<double>("screenHeight"); // negative: no screen metrics
        QTest::addColumn<double>("extent");
        QTest::addColumn<double>("textScale");
        // The TV rows with a height fit extent = height / 12 within 44..60 and text scale = height
        // / 600 within 0.92..1.08. Here 1080 / 12 = 90 is cut to 60, and 1.8 is cut to 1.08.
        QTest::newRow("tv 1080") << AppUiMode::Tv << 1080.0 << 60.0 << 1.08;
        QTest::newRow("tv 480") << AppUiMode::Tv << 480.0 << 44.0 << 0.92;
        QTest::newRow("tv 600") << AppUiMode::Tv << 600.0 << 50.0 << 1.0;
        QTest::newRow("tv 660") << AppUiMode::Tv << 660.0 << 55.0 << 1.08;
        // Neither limit applies: 576 / 12 = 48 and 576 / 600 = 0.96.
        QTest::newRow("tv 576") << AppUiMode::Tv << 576.0 << 48.0 << 0.96;
        // Without metrics the extent is the reference value 50. The last -1.0 is a filler that
        // sizing() does not compare.
        QTest::newRow("tv no metrics") << AppUiMode::Tv << -1.0 << 50.0 << -1.0;
        // Mobile keeps the extent at 50 whatever the height, while the text scale function takes
        // no mode and still gives 1.08.
        QTest::newRow("mobile 1080") << AppUiMode::Mobile << 1080.0 << 50.0 << 1.08;
    }
    void sizing()
    {
        QFETCH(AppUiMode, mode);
        QFETCH(double, screenHeight);
        QFETCH(double, extent);
        QFETCH(double, textScale);
        const std::optional<double> height = screenHeight < 0 ? std::nullopt : std::optional<double>(screenHeight);
        QCOMPARE(tvStandardSidebarItemExtent(mode, height), extent);
        if (height)
            QVERIFY(qFuzzyCompare(standardizedTvTextScale(*height), textScale));
    }

    void scaling_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("result");
        // A 12-point label in the side lists: scale = extent / 50, within 10..16.
        QTest::newRow("extent 60") << 12.0 << 16.0 << 10.0 << 60.0 / 50.0 << 14.4;
        QTest::newRow("extent 44") << 12.0 << 16.0 << 10.0 << 44.0 / 50.0 << 10.56;
        QTest::newRow("extent 50") << 12.0 << 16.0 << 10.0 << 1.0 << 12.0;
        // 12 x 2.0 = 24 is cut to the maximum 16; in the next row 12 x 0.5 = 6 is raised to the
        // minimum 10.
        QTest::newRow("clamped high") << 12.0 << 16.0 << 10.0 << 2.0 << 16.0;
        QTest::newRow("clamped low") << 12.0 << 16.0 << 10.0 << 0.5 << 10.0;
    }
    void scaling()
    {
        QFETCH(double, value);
        QFETCH(double, maximum);
        QFETCH(double, minimum);
        QFETCH(double, scale);
        QFETCH(double, result);
        // The maximum comes before the minimum in this call, and swapping them would still
        // compile.
        QVERIFY(qFuzzyCompare(scaleFromReference(value, maximum, minimum, scale), result));
    }

    // The theme's fonts follow the screen height in the TV interface only: M3 size x 1.16 x the
    // standardized scale; mobile keeps the platform's sizes; an unknown height scales nothing.
    void themeTextScale_data()
    {
        QTest::addColumn<bool>("tv");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("titleLarge");
        QTest::addColumn<int>("bodyMedium");
        // 22 x 1.16 x 1.08 = 27.56 rounds to 28, and 14 x 1.16 x 1.08 = 17.54 rounds to 18.
        QTest::newRow("tv 1080") << true << 1080.0 << 1.08 << 28 << 18;
        QTest::newRow("tv 600") << true << 600.0 << 1.0 << 26 << 16;
        QTest::newRow("tv 480") << true << 480.0 << 0.92 << 23 << 15;
        // A height of 0 stands for unknown: the scale is 1.0, but the TV factor 1.16 still
        // applies, hence 26 and not 22.
        QTest::newRow("tv unknown height") << true << 0.0 << 1.0 << 26 << 16;
        QTest::newRow("mobile 1080") << false << 1080.0 << 1.0 << 22 << 14;
    }
    void themeTextScale()
    {
        QFETCH(bool, tv);
        QFETCH(double, height);
        // A new theme for each row keeps the mode and height of one row from reaching the next.
        ThemeSingleton theme(nullptr);
        theme.setTvMode(tv);
        theme.setScreenHeight(height);
        QFETCH(double, scale);
        QVERIFY(qFuzzyCompare(theme.textScale(), scale));
        QTEST(theme.titleLarge().pixelSize(), "titleLarge");
        QTEST(theme.bodyMedium().pixelSize(), "bodyMedium");
    }
};

QTEST_MAIN(TestScreenLayout)
#include "tst_screen_layout.moc"
