/*
 * Checks the shared views from three sides: plain functions for marquee timing and the glow
 * picture, small pages whose properties are changed and read back, and whole-page pictures sampled
 * by pixel. Each view test builds its own host, so no page state passes from one to the next.
 * Theme mode, layout direction and installed translators do outlive a page: cleanup restores the
 * first two, and the tests take their own translators out. Mode, and language and direction where
 * used, are set before the page loads.
 */
#include "presentation/localization/key_translator.h"
#include "presentation/theme/theme_singleton.h"
#include "presentation/utils/marquee_layout.h"
#include "presentation/widgets/backdrop_items.h"
#include "support/quick_test_host.h"

#include "shared_views_qml.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include "qml_module_import.h"

namespace {

// Reads the label straight from the button, so the page must hold an item named retryButton.
QString retryText(QuickTestHost &host) { return host.item(QStringLiteral("retryButton"))->property("text").toString(); }

// Share of pixels that differ clearly from the page background.
double drawnShare(const QImage &image)
{
    const QColor background(0x04, 0x05, 0x12);
    qsizetype drawn = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) {
            // The three channel differences are added up and must exceed 12. Against the
            // background (4, 5, 18), a pixel (8, 9, 22) sums to 12 and does not count, while (8,
            // 9, 23) sums to 13 and does.
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green())
                    + qAbs(c.blue() - background.blue())
                > 12)
                ++drawn;
        }
    // Only every fourth pixel each way is looked at, so 1920 by 1080 gives 480 x 270 = 129600
    // samples.
    const int samples = (image.width() / 4) * (image.height() / 4);
    return double(drawn) / double(samples);
}

} // namespace

class TestSharedViews : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    // Runs after a failed row as well, so a test that stops early in mobile mode or right-to-left
    // does not pass that on to the next one.
    void cleanup()
    {
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        ThemeSingleton::instance().setTvMode(true);
    }

    // A cycle is the travel time plus a pause of 900 ms, the travel being text width plus a 30 px
    // gap at 40 px/s. For 370 px that is 400 / 40 = 10 s, so 10900 ms; for 31 px it is 1525 + 900
    // = 2425 ms. Zero width would need only 750 ms and is raised to the minimum of 1200, which 18
    // px meets exactly.
    void marqueeTiming_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("cycle");
        QTest::newRow("narrow text: the travel minimum plus the pause") << 18.0 << 2100;
        QTest::newRow("zero width") << 0.0 << 2100;
        QTest::newRow("370 px at 40 px/s") << 370.0 << 10900;
        QTest::newRow("rounded travel") << 31.0 << 2425;
    }
    void marqueeTiming()
    {
        QFETCH(qreal, width);
        QFETCH(int, cycle);
        QCOMPARE(marquee::cycleMs(width, 30, 40, 900), cycle);
    }

    void marqueeShiftAndDecision()
    {
        // 370 px: pause 900 ms, then (370 + 30) px over 10000 ms.
        QCOMPARE(marquee::shiftAt(0, 10900, 900, 370, 30), 0.0);
        // The end of the pause still belongs to the resting position, so the movement begins
        // without a jump.
        QCOMPARE(marquee::shiftAt(900, 10900, 900, 370, 30), 0.0);
        // 5000 of the 10000 ms of travel have passed, so half of the 400 px.
        QCOMPARE(marquee::shiftAt(5900, 10900, 900, 370, 30), 200.0);
        QCOMPARE(marquee::shiftAt(10900, 10900, 900, 370, 30), 400.0); // the second copy where the first began
        // A time past the end of the cycle is held at the full shift and goes no further.
        QCOMPARE(marquee::shiftAt(20000, 10900, 900, 370, 30), 400.0);
        // Text must be more than 1 px wider than its room to scroll: 102 against 100 does, 101
        // does not.
        QVERIFY(marquee::scrolls(true, 102, 100));
        QVERIFY(!marquee::scrolls(true, 101, 100)); // within 1 px fits
        QVERIFY(!marquee::scrolls(false, 500, 100));
        QVERIFY(!marquee::scrolls(true, 500, 0)); // unbounded
        QVERIFY(!marquee::scrolls(true, 500, -1));
    }

    // Takes one marquee through its states: scrolling, fitting, inactive and blank. The moving row
    // and the still text are separate items, and the checks follow which of them is visible.
    void marqueeView()
    {
        QuickTestHost host(shared_views_qml::kMarquee, {400, 100});
        QVERIFY2(host.root(), qPrintable(host.errors()));
        QQuickItem *marquee = host.item(QStringLiteral("marquee"));
        QQuickItem *row = host.item(QStringLiteral("marqueeRow"));
        QQuickItem *still = host.item(QStringLiteral("marqueeStatic"));

        host.root()->setProperty("text", QStringLiteral("A category name far too long for the tile"));
        // Read straight after the change with no wait, since the bindings update within the
        // property write.
        QVERIFY(marquee->property("scrolling").toBool());
        QVERIFY(row->isVisible());
        QVERIFY(!still->isVisible());
        const int cycle = marquee->property("cycleMs").toInt();
        // Above 2100, the cycle comes from the text's own width and not from the minimum travel
        // time.
        QVERIFY(cycle > 2100);
        // It moves left after the pause.
        QTRY_VERIFY_WITH_TIMEOUT(row->x() < -1, 3000);

        // Wider: the text fits and the animation stops.
        host.root()->setProperty("marqueeWidth", 1000);
        QVERIFY(!marquee->property("scrolling").toBool());
        QVERIFY(still->isVisible());
        // The clock is back at zero, so a later scroll starts with the pause and not in the middle
        // of the way.
        QCOMPARE(marquee->property("elapsed").toReal(), 0.0);

        // Not active: shown cut with an ellipsis and still.
        host.root()->setProperty("marqueeWidth", 120);
        host.root()->setProperty("active", false);
        QVERIFY(!marquee->property("scrolling").toBool());
        // The still text is held to the view's width; without that limit it would have nothing to
        // cut.
        QCOMPARE(still->width(), 120.0);
        QVERIFY(still->property("truncated").toBool());

        // Only blanks: nothing at all.
        host.root()->setProperty("text", QStringLiteral(" \u00A0\uFEFF "));
        // The text mixes spaces, a no-break space and U+FEFF. Unicode does not class the last as
        // white space, so a plain trim would leave it and the view would still take up room.
        QCOMPARE(marquee->implicitWidth(), 0.0);
        QCOMPARE(marquee->implicitHeight(), 0.0);
        QVERIFY(!still->isVisible());
    }

    // Samples the picture from the centre outwards: strongest in the middle, weaker but present
    // just past the rim, and fully clear near the corner, so that no square edge shows. At the end
    // equal cache keys prove that both calls share one image, as a second rendering would have a
    // key of its own.
    void orbsArePreBlurred()
    {
        const QImage orb = glow_orb::render(340, QColor(0xFF, 0x4F, 0xA3));
        QVERIFY(!orb.isNull());
        const int c = orb.width() / 2;
        const QColor centre = orb.pixelColor(c, c);
        // At most the 48 % of the gradient's centre, softened by the blur.
        QVERIFY2(centre.alphaF() > 0.08 && centre.alphaF() <= 0.49, qPrintable(QString::number(centre.alphaF())));
        // The blur carries the glow past the circle's rim and fades out towards the edge.
        const qreal scale = orb.width() / glow_orb::extentFor(340);
        // 340 is the diameter, so the radius of 170 is scaled to picture pixels and 2 more put the
        // sample just outside the circle.
        const int rim = c + int(170 * scale) + 2;
        QVERIFY(orb.pixelColor(rim, c).alpha() > 0);
        QVERIFY(orb.pixelColor(rim, c).alpha() < centre.alpha());
        QCOMPARE(orb.pixelColor(1, 1).alpha(), 0);
        // Cached: the same picture again.
        QCOMPARE(glow_orb::render(340, QColor(0xFF, 0x4F, 0xA3)).cacheKey(), orb.cacheKey());
    }

    void skeletonsHideAnEmptyMessage()
    {
        QuickTestHost host(shared_views_qml::kSkeletons, {800, 600});
        QVERIFY2(host.root(), qPrintable(host.errors()));
        // Searches inside the named view, because both views call their message item
        // skeletonMessage and a search of the whole page could find the wrong one.
        auto message = [&](const char *view) {
            return host.item(QString::fromLatin1(view))->findChild<QQuickItem *>(QStringLiteral("skeletonMessage"));
        };
        QVERIFY(!message("list")->isVisible());
        QVERIFY(message("grid")->isVisible());
        host.root()->setProperty("message", QStringLiteral("Loading series details..."));
        // The list's message item existed all along and was only hidden, so filling the text is
        // enough to show it.
        QVERIFY(message("list")->isVisible());
        auto *list = host.item(QStringLiteral("list"))->findChild<QQuickItem *>(QStringLiteral("skeletonList"));
        QCOMPARE(list->property("count").toInt(), 10);
        auto *grid = host.item(QStringLiteral("grid"))->findChild<QQuickItem *>(QStringLiteral("skeletonGrid"));
        QCOMPARE(grid->property("count").toInt(), 8);
        // Two columns of (400 - 32 - 12) / 2 = 178 px, 0.62 wide for their height.
        QCOMPARE(grid->property("tileWidth").toReal(), 178.0);
        // The cell is the tile plus the 12 px gap below it: 178 / 0.62 is about 287.1, so about
        // 299.1 in all.
        QCOMPARE(grid->property("cellHeight").toReal(), 178.0 / 0.62 + 12);
    }

    // Follows one button through three tables without reloading the page: none installed, the
    // English one, then a changed copy.
    void errorButtonFollowsTheLanguage()
    {
        QuickTestHost host(shared_views_qml::kGallery, {1920, 1080});
        QVERIFY2(host.root(), qPrintable(host.errors()));
        QCOMPARE(retryText(host), QStringLiteral("Try Again")); // no table installed

        KeyTranslator translator;
        translator.setTranslations(buildTranslationMap(AppLanguage::en));
        QCoreApplication::installTranslator(&translator);
        // Evaluates the bindings on translated strings again, so the button already on screen
        // takes the new text.
        host.view()->engine()->retranslate();
        QCOMPARE(retryText(host), QStringLiteral("Retry"));

        // A copy of the English table in which only the "retry" entry is replaced, so every other
        // key keeps its text.
        auto table = std::make_shared<TranslationTable>(*buildTranslationMap(AppLanguage::en));
        table->insert(QStringLiteral("retry"), QStringLiteral("\u0625\u0639\u0627\u062F\u0629"));
        // The translator stays installed and only its table is swapped; the page sees that after
        // the next retranslate.
        translator.setTranslations(table);
        host.view()->engine()->retranslate();
        QCOMPARE(retryText(host), QStringLiteral("\u0625\u0639\u0627\u062F\u0629"));
        // The translator is a local object and the application only points to it, so it is taken
        // out before it goes.
        QCoreApplication::removeTranslator(&translator);

        // Emits the button's signal by name, without pointer or key, to test only the path from
        // the button through the view's retry signal to the page's counter.
        QMetaObject::invokeMethod(host.item(QStringLiteral("retryButton")), "clicked");
        QCOMPARE(host.root()->property("retries").toInt(), 1);
    }

    // The typed line fits between the floating label and the bottom edge, also in a field set
    // lower than its natural height (the login form's 50-62 px fields).
    void textFieldRoomForText_data()
    {
        QTest::addColumn<bool>("tv");
        QTest::addColumn<bool>("dense");
        QTest::addColumn<int>("height");
        struct Row {
            bool tv;
            bool dense;
            std::initializer_list<int> heights; // 0: the field's own height
        };
        // Each mix of mode and density has its own lowest height, from 56 for the plain TV field
        // down to 44 for the dense mobile one. Four mixes with four heights make 16 rows.
        const Row rows[] = {{true, false, {0, 56, 58, 62}},
                            {true, true, {0, 48, 50, 56}},
                            {false, false, {0, 48, 50, 56}},
                            {false, true, {0, 44, 48, 50}}};
        for (const Row &row : rows)
            for (const int height : row.heights) {
                // The tag spells out the mix, as in "tv dense 48" or "mobile 0", so a failing row
                // names its case.
                const QByteArray tag =
                    QByteArray(row.tv ? "tv" : "mobile") + (row.dense ? " dense " : " ") + QByteArray::number(height);
                QTest::newRow(tag.constData()) << row.tv << row.dense << height;
            }
    }
    // Compares the room left between the paddings with the height of the typed line, then checks
    // that the top padding clears the raised label. Half a pixel is allowed for rounding in both.
    void textFieldRoomForText()
    {
        QFETCH(bool, tv);
        QFETCH(bool, dense);
        QFETCH(int, height);
        ThemeSingleton::instance().setTvMode(tv);
        QuickTestHost host(shared_views_qml::kTextField, {400, 200});
        QVERIFY2(host.root(), qPrintable(host.errors()));
        host.root()->setProperty("dense", dense);
        QQuickItem *field = host.item(QStringLiteral("field"));
        // For 0 the height is never written, because setting it would replace the field's natural
        // height.
        if (height > 0)
            host.root()->setProperty("fieldHeight", height);
        QQuickItem *label = field->findChild<QQuickItem *>(QStringLiteral("textFieldLabel"));
        QVERIFY(label);
        const qreal top = field->property("topPadding").toReal();
        const qreal bottom = field->property("bottomPadding").toReal();
        const qreal line = field->property("contentHeight").toReal();
        // A line height of zero would let the next check pass without proving anything.
        QVERIFY(line > 0);
        QVERIFY2(field->height() - top - bottom >= line - 0.5,
                 qPrintable(QStringLiteral("height %1, paddings %2 + %3, line %4")
                                .arg(field->height())
                                .arg(top)
                                .arg(bottom)
                                .arg(line)));
        // The text starts below the floating label (where the label's move ends).
        QVERIFY(top >= field->property("labelTop").toReal() + label->height() - 0.5);
    }

    // The row name is also the name handed to the screenshot. The mobile size is taller than wide,
    // so those rows show the gallery without its skeleton grid.
    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("tv");
        QTest::addColumn<bool>("arabic");
        QTest::newRow("shared_views_tv") << QSize(1920, 1080) << true << false;
        QTest::newRow("shared_views_mobile") << QSize(412, 915) << false << false;
        QTest::newRow("shared_views_tv_ar") << QSize(1920, 1080) << true << true;
        QTest::newRow("shared_views_mobile_ar") << QSize(412, 915) << false << true;
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        QFETCH(bool, tv);
        QFETCH(bool, arabic);
        ThemeSingleton::instance().setTvMode(tv);
        KeyTranslator translator;
        translator.setTranslations(buildTranslationMap(arabic ? AppLanguage::ar : AppLanguage::en));
        QCoreApplication::installTranslator(&translator);
        QGuiApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        QuickTestHost host(shared_views_qml::kGallery, size);
        QVERIFY2(host.root(), qPrintable(host.errors()));
        // Leaves time for layout and the first frames before the picture is taken.
        QTest::qWait(50);
        const QImage shot = host.screenshot(QString::fromLatin1(QTest::currentDataTag()));
        // Taken out before the picture is checked, since a failing check returns from the test at
        // once.
        QCoreApplication::removeTranslator(&translator);
        // The samples below use the requested size as pixel coordinates, so the picture must match
        // it exactly.
        QCOMPARE(shot.size(), size);
        // The backdrop covers the page: most pixels differ from the plain page colour.
        QVERIFY2(drawnShare(shot) > 0.6, qPrintable(QString::number(drawnShare(shot))));
        // The top-left orb tints its corner pink-violet; the gradient's far corner stays dark.
        const QColor corner = shot.pixelColor(60, 60);
        // The Arabic rows read the same point, so the orb has to stay at the left even when the
        // page is mirrored.
        QVERIFY(corner.red() > corner.green());
        const QColor far = shot.pixelColor(size.width() - 2, size.height() - 2);
        // Lightness runs from 0 to 255, so the limit of 40 is about 16 percent.
        QVERIFY(far.lightness() < 40);
    }
};

QTEST_MAIN(TestSharedViews)
#include "tst_shared_views.moc"
