/*
 * Checks the rules behind a row of section tiles: which keys move focus or activate, what sizes a
 * viewport height gives, how many columns fit a width, and the order of the four actions. Each
 * slot with a table runs once per row of its _data slot. Key rules are tested through
 * decideSectionKey with logical keys and through SectionTiles::decide with Qt key codes; sizes
 * likewise through the layout struct and through SectionTiles. Every test run that needs a
 * SectionTiles builds its own, so no state carries over between rows.
 */
#include "presentation/screens/startup/section_tile_rules.h"

#include <QTest>

// Table cells are stored through Qt's meta-type system, so the column types used below are
// registered with it.
Q_DECLARE_METATYPE(TvKeyKind)
Q_DECLARE_METATYPE(TvLogicalKey)
Q_DECLARE_METATYPE(SectionKeyDecision)

namespace {

TvKeyEvent keyEvent(TvLogicalKey key, TvKeyKind kind = TvKeyKind::Down)
{
    TvKeyEvent event;
    event.kind = kind;
    event.logicalKey = key;
    return event;
}

// Expected answer for a key that is consumed without activating anything. With no argument the
// focus index stays empty, which is how a press at the edge of the row looks.
SectionKeyDecision handled(std::optional<int> focus = std::nullopt) { return {true, false, focus}; }

} // namespace

class TestSectionTileRules : public QObject {
    Q_OBJECT

private slots:
    // The rows assume four tiles, indexes 0 to 3. SectionKeyDecision{} is the expected answer for
    // keys the tiles leave to other handlers.
    void keyDecisions_data()
    {
        QTest::addColumn<TvLogicalKey>("key");
        QTest::addColumn<TvKeyKind>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<SectionKeyDecision>("expected");

        const auto L = TvLogicalKey::ArrowLeft;
        const auto R = TvLogicalKey::ArrowRight;
        const auto down = TvKeyKind::Down;
        QTest::newRow("right moves to the next tile") << R << down << 1 << false << true << handled(2);
        QTest::newRow("left moves to the previous tile") << L << down << 2 << false << true << handled(1);
        // A step right from 3 would give 4, outside the row. There is no wrap to 0: the key is
        // consumed and no focus index is given.
        QTest::newRow("right on the last tile stays, consumed") << R << down << 3 << false << true << handled();
        QTest::newRow("left on the first tile stays, consumed") << L << down << 0 << false << true << handled();
        // Right to left mirrors the arrows: from index 2, right gives 1 and left gives 3. The
        // edges swap as well, so right stops at 0 and left stops at 3.
        QTest::newRow("arabic: right is previous") << R << down << 2 << true << true << handled(1);
        QTest::newRow("arabic: left is next") << L << down << 2 << true << true << handled(3);
        QTest::newRow("arabic: right on the first tile stays") << R << down << 0 << true << true << handled();
        QTest::newRow("arabic: left on the last tile stays") << L << down << 3 << true << true << handled();
        QTest::newRow("up is left to directional focus")
            << TvLogicalKey::ArrowUp << down << 1 << false << true << SectionKeyDecision{};
        QTest::newRow("down is left to directional focus")
            << TvLogicalKey::ArrowDown << down << 1 << false << true << SectionKeyDecision{};
        // Same key and index as the first row, which moves to 2; only the kind differs. Holding an
        // arrow therefore does not run along the tiles.
        QTest::newRow("repeat is ignored") << R << TvKeyKind::Repeat << 1 << false << true << SectionKeyDecision{};
        // Activation belongs to the press alone; acting on the release too would open a section
        // twice for one press.
        QTest::newRow("key up is ignored")
            << TvLogicalKey::Select << TvKeyKind::Up << 1 << false << true << SectionKeyDecision{};
        // Before ready, arrows are not even consumed, unlike the activation keys below.
        QTest::newRow("arrows ignored before ready") << R << down << 1 << false << false << SectionKeyDecision{};
        // Each key gets two rows that differ only in ready. The key's number goes into the row
        // name to keep the names distinct.
        for (auto key : {TvLogicalKey::Select, TvLogicalKey::Enter, TvLogicalKey::NumpadEnter, TvLogicalKey::Space,
                         TvLogicalKey::GameButtonA}) {
            QTest::addRow("activation key %d opens when ready", int(key))
                << key << down << 2 << false << true << SectionKeyDecision{true, true, std::nullopt};
            // Consumed but not activated: the press is swallowed, so no other handler sees it
            // while the tiles are not ready.
            QTest::addRow("activation key %d consumed before ready", int(key))
                << key << down << 2 << false << false << SectionKeyDecision{true, false, std::nullopt};
        }
        QTest::newRow("media play/pause is not the tile handler's")
            << TvLogicalKey::MediaPlayPause << down << 2 << false << true << SectionKeyDecision{};
        QTest::newRow("escape goes on to back handling")
            << TvLogicalKey::Escape << down << 2 << false << true << SectionKeyDecision{};
    }
    void keyDecisions()
    {
        QFETCH(TvLogicalKey, key);
        QFETCH(TvKeyKind, kind);
        QFETCH(int, index);
        QFETCH(bool, rightToLeft);
        QFETCH(bool, ready);
        QFETCH(SectionKeyDecision, expected);
        // The braces hold the tile count, the direction and the ready flag. Four tiles make 3 the
        // last index that the edge rows rely on.
        const SectionKeyDecision decision = decideSectionKey(keyEvent(key, kind), index, {4, rightToLeft, ready});
        QCOMPARE(decision.handled, expected.handled);
        QCOMPARE(decision.activate, expected.activate);
        QCOMPARE(decision.focusIndex, expected.focusIndex);
    }

    // The QML entry point maps Qt keys the same way.
    void qtKeys_data()
    {
        // Expected values are plain types here because decide returns a QVariantMap. A focusIndex
        // of -1 stands for no move, where the C++ decision has an empty optional.
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<bool>("activate");
        QTest::addColumn<int>("focusIndex");
        QTest::newRow("Right") << int(Qt::Key_Right) << false << true << false << 2;
        QTest::newRow("Right, arabic") << int(Qt::Key_Right) << true << true << false << 0;
        QTest::newRow("Return") << int(Qt::Key_Return) << false << true << true << -1;
        QTest::newRow("Down") << int(Qt::Key_Down) << false << false << false << -1;
    }
    void qtKeys()
    {
        QFETCH(int, qtKey);
        QFETCH(bool, rightToLeft);
        QFETCH(bool, handled);
        QFETCH(bool, activate);
        QFETCH(int, focusIndex);
        SectionTiles tiles;
        tiles.setRightToLeft(rightToLeft);
        // The last argument is the current index: from 1, Right gives 2, or 0 when the direction
        // is right to left. The direction is state of the object, so it must be set before this
        // call.
        const QVariantMap d = tiles.decide(qtKey, 0, false, 0, {}, 1);
        QCOMPARE(d.value(QStringLiteral("handled")).toBool(), handled);
        QCOMPARE(d.value(QStringLiteral("activate")).toBool(), activate);
        // toInt gives 0 for an entry that is not in the map, so the rows expecting -1 pass only if
        // decide really puts -1 there.
        QCOMPARE(d.value(QStringLiteral("focusIndex")).toInt(), focusIndex);
    }

    void tileLayout_data()
    {
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("tileHeight");
        QTest::addColumn<qreal>("spacing");
        QTest::addColumn<qreal>("gap");
        QTest::addColumn<qreal>("paddingBottom");
        QTest::newRow("700: compact") << 700.0 << 136.0 << 108.0 << 14.0 << 6.0 << 12.0;
        // The steps are inclusive at their lower bound: 759.9 still gets the 136 wide tile, while
        // 760 gets 148. The 860 row checks the same for the large size.
        QTest::newRow("759.9: compact") << 759.9 << 136.0 << 108.0 << 14.0 << 6.0 << 12.0;
        QTest::newRow("760: medium") << 760.0 << 148.0 << 116.0 << 18.0 << 8.0 << 16.0;
        QTest::newRow("800: medium") << 800.0 << 148.0 << 116.0 << 18.0 << 8.0 << 16.0;
        QTest::newRow("860: large") << 860.0 << 168.0 << 126.0 << 22.0 << 8.0 << 16.0;
        QTest::newRow("900: large") << 900.0 << 168.0 << 126.0 << 22.0 << 8.0 << 16.0;
    }
    void tileLayout()
    {
        QFETCH(qreal, height);
        QFETCH(qreal, width);
        QFETCH(qreal, tileHeight);
        QFETCH(qreal, spacing);
        QFETCH(qreal, gap);
        QFETCH(qreal, paddingBottom);
        const auto layout = OrvaneLauncherTileLayout::fromViewport(height);
        QCOMPARE(layout.tileWidth, width);
        QCOMPARE(layout.tileHeight, tileHeight);
        QCOMPARE(layout.tileSpacing, spacing);
        QCOMPARE(layout.labelGap, gap);
        // The gap column serves two fields, since label gap and icon padding are equal at every
        // height in the table.
        QCOMPARE(layout.iconPadding, gap);
        QCOMPARE(layout.panelPaddingBottom, paddingBottom);
        SectionTiles tiles;
        // The same height goes through SectionTiles, whose width and spacing must agree with the
        // struct checked above.
        tiles.setViewportHeight(height);
        QCOMPARE(tiles.tileWidth(), width);
        QCOMPARE(tiles.tileSpacing(), spacing);
    }

    void columns_data()
    {
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("columns");
        // n tiles need n widths plus n - 1 spacings. At height 1080 the large size applies, so
        // four need 4 * 168 + 3 * 22 = 738, which fits in 892.
        QTest::newRow("TV panel: all four") << 1080.0 << 892.0 << 4;
        // 2 * 168 + 22 = 358, so an exact fit counts as two, and one unit less in the next row
        // drops to one.
        QTest::newRow("exactly two with their gap") << 915.0 << 358.0 << 2;
        QTest::newRow("one short of two") << 915.0 << 357.0 << 1;
        // At height 700 the compact size applies: two tiles need 2 * 136 + 14 = 286, three would
        // need 436.
        QTest::newRow("compact tiles on a phone: two") << 700.0 << 360.0 << 2;
        // 50 is less than a single 136 wide tile, yet the result never falls to 0 here, so a
        // layout still has a column to use.
        QTest::newRow("too narrow still one") << 700.0 << 50.0 << 1;
    }
    void columns()
    {
        QFETCH(qreal, height);
        QFETCH(qreal, width);
        QFETCH(int, columns);
        SectionTiles tiles;
        tiles.setViewportHeight(height);
        QCOMPARE(tiles.columnsFor(width), columns);
    }

    void actionsInIndexOrder()
    {
        const QVariantList actions = SectionTiles::actions();
        // QCOMPARE leaves the test on failure, so the loop below cannot read past a shorter list.
        QCOMPARE(actions.size(), 4);
        const QStringList keys{QStringLiteral("live_tv"), QStringLiteral("movies"), QStringLiteral("series"),
                               QStringLiteral("settings")};
        const QList<QRgb> accents{0xFF27D6F7u, 0xFF2C7DFFu, 0xFFFF4FA3u, 0xFF9C5CFFu};
        for (int i = 0; i < 4; ++i) {
            const QVariantMap row = actions[i].toMap();
            // The index stored in a row must equal its place in the list, so that an index from a
            // key decision names the same section.
            QCOMPARE(row.value(QStringLiteral("index")).toInt(), i);
            QCOMPARE(row.value(QStringLiteral("key")).toString(), keys[i]);
            QCOMPARE(row.value(QStringLiteral("accent")).value<QColor>().rgba(), accents[i]);
        }
    }
};

QTEST_GUILESS_MAIN(TestSectionTileRules)
#include "tst_section_tile_rules.moc"
