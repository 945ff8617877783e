// The Live TV screen's view rules as tables: widths, sizes, list centring, titles, badges, the
// programme lines, the preview's gestures and the mobile list's scrolling.

#include "presentation/controllers/live_channel_list_model.h"
#include "presentation/screens/live_tv/live_tv_layout_rules.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace LiveTvLayout;

namespace {

// Builds a channel whose name, category name and URL all follow from its ids. The category name is
// the upper-cased category id, so "news" gives "NEWS", while the category entry in
// catalogueState() is called "News". A test can therefore tell which of the two names a title was
// taken from. Leaving out streamId leaves the channel without one.
LiveChannel channel(const QString &id, const QString &category, std::optional<qint64> streamId = {})
{
    LiveChannel c;
    c.setId(id);
    c.setName(QStringLiteral("Channel ") + id);
    c.setCategoryId(category);
    c.setCategoryName(category.toUpper());
    c.setStreamId(streamId);
    c.setStreamUrl(QStringLiteral("http://tv.example/") + id + QStringLiteral(".m3u8"));
    return c;
}

// The shared starting point for most tables: four channels in two real categories, with news and
// channel b selected. Channel c is both a catalogue channel and the only favourite, which lets the
// search count check that it is counted once. Changing ids, order or counts here shifts expected
// rows and indexes in many tests below.
LiveTvViewState catalogueState()
{
    LiveTvViewState s;
    // Fields not named here keep the values of the default state, so the result is neither
    // searching, loading nor showing an error. Designated initialisers must follow the declaration
    // order of the fields.
    return s.copyWith({.categories = QList<LiveCategory>{{"all", "All", 4, true},
                                                         {"news", "News", 2, false},
                                                         {"__favorites__", "Fav", 1, true},
                                                         {"sports", "Sports", 2, false}},
                       .channels = QList<LiveChannel>{channel("a", "news"), channel("b", "news"),
                                                      channel("c", "sports"), channel("d", "sports")},
                       .favoriteChannels = QList<LiveChannel>{channel("c", "sports")},
                       .selectedCategoryId = QStringLiteral("news"),
                       .selectedChannelId = QStringLiteral("b")});
}

// Flattens a column to its ids in iteration order, so one comparison checks content, order and
// skipped entries together.
QStringList ids(const LiveCategoryColumn &list)
{
    QStringList out;
    for (const auto &c : list)
        out << c.id;
    return out;
}

// The same flattening for channels. The id is a method on LiveChannel, while a category has it as
// a plain field, hence two overloads.
QStringList ids(const LiveChannelRows &list)
{
    QStringList out;
    for (const auto &c : list)
        out << c.id();
    return out;
}

// The category "news" matters little here, since the programme lines are read from the metadata
// alone.
LiveChannel withMetadata(LiveMetadata metadata)
{
    LiveChannel c = channel("m", "news");
    c.setMetadata(std::move(metadata));
    return c;
}

} // namespace

// Lets LiveChannel be a column type in programmeDetails_data(). It has to stand at global scope,
// outside the anonymous namespace, and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(LiveChannel)

class TestLiveTvLayoutRules : public QObject {
    Q_OBJECT

private slots:
    // The expected pairs fit half of (width - 24), split 48 to 52: 1256 gives 616, so 295.68 and
    // 320.32. At 1600 the upper bounds of 300 and 360 apply instead.
    void columnWidths_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("category");
        QTest::addColumn<double>("channel");
        QTest::addColumn<double>("row");
        QTest::newRow("1256") << 1256.0 << 295.68 << 320.32 << 1256.0;
        QTest::newRow("1600") << 1600.0 << 300.0 << 360.0 << 1600.0;
        QTest::newRow("900") << 900.0 << 210.24 << 227.76 << 900.0;
        // The split would leave both columns under 180 here. The channel column stays at 180 and
        // the category column takes half of 700 - 344, which is 178. The row is then 178 + 180 +
        // 344 = 702, 2 more than the width, so it scrolls.
        QTest::newRow("700 scrolls by 2") << 700.0 << 178.0 << 180.0 << 702.0;
        QTest::newRow("600") << 600.0 << 128.0 << 180.0 << 652.0;
        // Half of 400 - 344 would be only 28, so the category column stops at its floor of 120 and
        // the row grows to 120 + 180 + 344 = 644.
        QTest::newRow("400") << 400.0 << 120.0 << 180.0 << 644.0;
        // With nothing left after the 344, shrinking is given up and both columns return to 180,
        // which makes the row 704. Width 0 gives the same result.
        QTest::newRow("344 no shrinking") << 344.0 << 180.0 << 180.0 << 704.0;
        QTest::newRow("0") << 0.0 << 180.0 << 180.0 << 704.0;
    }
    void columnWidths()
    {
        QFETCH(double, width);
        QFETCH(double, category);
        QFETCH(double, channel);
        QFETCH(double, row);
        const TvColumnWidths w = TvColumnWidths::resolve(width);
        // The widths come from fractions such as 0.48 that binary floating point cannot hold
        // exactly, so they are compared within a tolerance. The message prints the width that was
        // actually computed.
        QVERIFY2(qAbs(w.categoryWidth - category) < 1e-6, qPrintable(QString::number(w.categoryWidth)));
        QVERIFY2(qAbs(w.channelWidth - channel) < 1e-6, qPrintable(QString::number(w.channelWidth)));
        QVERIFY(qAbs(tvColumnsRowWidth(width, w) - row) < 1e-6);
    }

    // The heights fit 0.62 of the width, held between 240 and 360: 412 gives 255.44 and 580 gives
    // 359.6. At 387 the product is 239.94, just under the lower bound, and at 800 it is 496, well
    // over the upper one.
    void mobilePlayerHeights_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::newRow("phone 360") << 360.0 << 240.0;
        QTest::newRow("387") << 387.0 << 240.0;
        QTest::newRow("412") << 412.0 << 255.44;
        QTest::newRow("580") << 580.0 << 359.6;
        QTest::newRow("tablet") << 800.0 << 360.0;
    }
    void mobilePlayerHeights()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QVERIFY(qAbs(mobilePlayerHeight(width) - height) < 1e-6);
    }

    // Mobile mode never gets the TV layout in these rows, however wide the window. In TV mode the
    // narrow portrait window falls back to the mobile layout, while the small landscape one and an
    // unbounded width keep the TV layout.
    void layoutChoice_data()
    {
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<bool>("tv");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("tvLayout");
        QTest::newRow("tv 1920x1080") << true << 1920.0 << 1000.0 << true;
        QTest::newRow("tv unbounded") << true << inf << 500.0 << true;
        QTest::newRow("tv narrow portrait") << true << 412.0 << 830.0 << false;
        QTest::newRow("tv landscape 640x360") << true << 640.0 << 360.0 << true;
        QTest::newRow("mobile wide") << false << 1920.0 << 1000.0 << false;
        QTest::newRow("mobile unbounded") << false << inf << inf << false;
    }
    void layoutChoice()
    {
        QFETCH(bool, tv);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, tvLayout);
        QCOMPARE(isTvLayoutForConstraints(tv ? AppUiMode::Tv : AppUiMode::Mobile, width, height), tvLayout);
    }

    // Sizes scale with extent / 50. At 60 the factor is 1.2, so the logo is 28 x 1.2 = 33.6, but
    // the header would be 14.4 and is held at 14. At 44 the factor is 0.88: the channel padding of
    // 4.4 is raised to 4.5 and the header of 10.56 to 11.
    void rowMetrics_data()
    {
        QTest::addColumn<double>("extent");
        QTest::addColumn<double>("logo");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("channelVertical");
        QTest::addColumn<double>("categoryVertical");
        QTest::addColumn<double>("header");
        QTest::newRow("50: bases") << 50.0 << 28.0 << 12.0 << 5.0 << 6.0 << 12.0;
        QTest::newRow("60") << 60.0 << 33.6 << 14.4 << 6.0 << 7.2 << 14.0;
        QTest::newRow("44: lower bounds") << 44.0 << 24.64 << 10.56 << 4.5 << 5.28 << 11.0;
    }
    void rowMetrics()
    {
        QFETCH(double, extent);
        QFETCH(double, logo);
        QFETCH(double, radius);
        QFETCH(double, channelVertical);
        QFETCH(double, categoryVertical);
        QFETCH(double, header);
        const TvRowMetrics ch = tvChannelRowMetrics(extent);
        const TvRowMetrics cat = tvCategoryRowMetrics(extent);
        QVERIFY(qAbs(ch.iconSize - logo) < 1e-6);
        QVERIFY(qAbs(ch.radius - radius) < 1e-6);
        QVERIFY(qAbs(ch.verticalPadding - channelVertical) < 1e-6);
        QVERIFY(qAbs(cat.verticalPadding - categoryVertical) < 1e-6);
        QVERIFY(qAbs(tvHeaderTextSize(extent) - header) < 1e-6);
        // The exact comparison is sound because 50.0 arrives unchanged from the table. At that
        // extent the factor is 1, so whole structs can be compared without a tolerance, which also
        // covers the fields that have no column of their own.
        if (extent == 50.0) {
            QCOMPARE(cat, (TvRowMetrics{12, 8, 6, 16, 11, 10, 0, 0}));
            QCOMPARE(ch, (TvRowMetrics{12, 8, 5, 28, 11, 0, 26, 16}));
        }
    }

    // The inset is half of what the column has left after one row: (500 - 50) / 2 = 225. With it,
    // the first and last rows can also reach the middle, and scrolling to row i needs no
    // correction beyond i x extent.
    void centring()
    {
        // One row in a 500 high column: equal space above and below; row i centred at i x extent.
        QCOMPARE(centeredListInset(500, 50), 225.0);
        // A column lower than one row would give a negative inset, so the result stops at 0.
        QCOMPARE(centeredListInset(30, 50), 0.0);
        QCOMPARE(centeredListOffset(0, 50), 0.0);
        // A very long list: the offset is a plain product, so no rounding error builds up from row
        // to row.
        QCOMPARE(centeredListOffset(49999, 50), 2499950.0);
        // The strong look needs all three flags. Losing the second or the third one lowers it to
        // selected, and without the first the row is plain whatever the others say.
        QCOMPARE(tvRowLook(true, true, true), RowLook::strong);
        QCOMPARE(tvRowLook(true, false, true), RowLook::selected);
        QCOMPARE(tvRowLook(true, true, false), RowLook::selected);
        QCOMPARE(tvRowLook(false, true, true), RowLook::plain);
    }

    // The cycle fits 25 ms for each pixel of text plus 1650 ms: 200 gives 5000 + 1650 = 6650. A
    // text of 10 would come to 1900 and is raised to 2100.
    void marquee_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<double>("text");
        QTest::addColumn<double>("box");
        QTest::addColumn<bool>("scrolls");
        QTest::addColumn<int>("cycle");
        QTest::newRow("200 in 120") << true << 200.0 << 120.0 << true << 6650;
        QTest::newRow("short overflow") << true << 10.0 << 5.0 << true << 2100;
        // An overflow of a single pixel does not start the scrolling, while 5 pixels in the row
        // above do. The cycle is still computed, because it depends on the text width and not on
        // whether the text scrolls.
        QTest::newRow("1 px wider") << true << 121.0 << 120.0 << false << 4675;
        QTest::newRow("inactive") << false << 200.0 << 120.0 << false << 6650;
        // A box of width 0 must not scroll, although any text is wider than it.
        QTest::newRow("no box") << true << 200.0 << 0.0 << false << 6650;
    }
    void marquee()
    {
        QFETCH(bool, active);
        QFETCH(double, text);
        QFETCH(double, box);
        QFETCH(bool, scrolls);
        QFETCH(int, cycle);
        QCOMPARE(marqueeScrolls(active, text, box), scrolls);
        QCOMPARE(marqueeCycleMs(text), cycle);
    }

    // The parts are fractions of the logo size: 0.35, 0.18 and 0.55 of 40. At 24 the spinner would
    // be 8.4 and is raised to 10.
    void logos()
    {
        const LogoMetrics forty = channelLogoMetrics(40);
        QVERIFY(qFuzzyCompare(forty.spinner, 14.0) && qFuzzyCompare(forty.radius, 7.2)
                && qFuzzyCompare(forty.icon, 22.0));
        QCOMPARE(channelLogoMetrics(24).spinner, 10.0);
    }

    // A positive stream id is used as it is; otherwise the channel id is hashed in the FNV-1a
    // manner. In this table a stream id of 0 stands for a channel that has none.
    void favouriteIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("streamId");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("stream id") << "x" << qint64(303) << qint64(303);
        // This is 0x811C9DC5, the start value of the hash. The 31-bit mask belongs to the hashing
        // of a character, so an empty id returns the start value with its top bit still set.
        QTest::newRow("empty id") << "" << qint64(0) << qint64(2166136261);
        // ((0x811C9DC5 ^ 'a') * 16777619) & 0x7FFFFFFF
        QTest::newRow("hash of a") << "a" << qint64(0) << qint64(((0x811C9DC5ULL ^ 'a') * 16777619ULL) & 0x7FFFFFFFULL);
        QTest::newRow("negative stream id hashes")
            << "a" << qint64(-5) << qint64(((0x811C9DC5ULL ^ 'a') * 16777619ULL) & 0x7FFFFFFFULL);
    }
    void favouriteIds()
    {
        QFETCH(QString, id);
        QFETCH(qint64, streamId);
        QFETCH(qint64, expected);
        LiveChannel c = channel(id, "news", streamId == 0 ? std::nullopt : std::optional<qint64>(streamId));
        QCOMPARE(stableLiveChannelFavoriteId(c), expected);
        // The id has to stay the same from run to run if favourites are looked up by it, so the
        // expected numbers are fixed here rather than taken from the function.
        QVERIFY(isFavoriteChannel(c, {expected}));
        QVERIFY(!isFavoriteChannel(c, {}));
    }

    // Follows one catalogue through the TV column, the mobile chips and the list model. The
    // synthetic rows come first, then the catalogue's categories in their own order.
    void displayCategories()
    {
        const LiveTvViewState s = catalogueState();
        const auto tv = buildDisplayCategoriesForTv(s, "Search", "Favorites", "All Channels");
        QCOMPARE(ids(tv), (QStringList{"__live_tv_search__", "__favorites__", "news", "sports"}));
        // The catalogue's own list, less its "all" and favourites entries, not copied; a model
        // handed the same rows again keeps them.
        const LiveTvViewState plain = s.copyWith({.categories = QList<LiveCategory>{{"all", "All", 4, true},
                                                                                    {"news", "News", 2, false},
                                                                                    {"__favorites__", "Fav", 1, true},
                                                                                    {"sports", "Sports", 2, false}}});
        const auto shared = buildDisplayCategoriesForTv(plain, "Search", "Favorites", "All Channels");
        // Equal addresses show that the body is the catalogue's own list, starting at its "all"
        // entry. That entry and the favourites are skipped when iterating and indexing, not
        // removed. Building a filtered list instead would break this check and cost a copy on each
        // rebuild.
        QCOMPARE(shared.body().constData(), plain.categories.constData());
        QCOMPARE(buildDisplayCategoriesForMobile(plain, "Favorites").body().constData(), plain.categories.constData());
        LiveCategoryListModel model;
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QVERIFY(model.setColumn(shared));
        // setColumn() returns whether the rows changed. The same rows built a second time must
        // give false and no reset, since a reset makes an attached view rebuild its delegates and
        // lose its position.
        QVERIFY(!model.setColumn(buildDisplayCategoriesForTv(plain, "Search", "Favorites", "All Channels")));
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(ids(shared), (QStringList{"__live_tv_search__", "__favorites__", "news", "sports"}));
        // Indexes count displayed rows: search 0, favourites 1, news 2, sports 3. The skipped
        // "all" entry lies in the shared body but is reported as not found.
        QCOMPARE(shared.indexOf("sports"), 3);
        QCOMPARE(shared.indexOf("all"), -1);
        QCOMPARE(model.data(model.index(2), LiveCategoryListModel::IdRole).toString(), QStringLiteral("news"));
        QCOMPARE(model.data(model.index(3), LiveCategoryListModel::IdRole).toString(), QStringLiteral("sports"));
        // Another favourite count is another leading row.
        QVERIFY(model.setColumn(buildDisplayCategoriesForTv(plain.copyWith({.favoriteChannels = QList<LiveChannel>{}}),
                                                            "Search", "Favorites", "All Channels")));
        // The body is still the same shared list here, so the comparison has to look at the
        // leading rows as well as at the body's address.
        QCOMPARE(resets.count(), 2);
        // Without a query the search row has a count of 0. The favourites row counts the favourite
        // channels of the state.
        QCOMPARE(tv.at(0).channelCount, 0);
        QCOMPARE(tv.at(1).channelCount, 1);
        // With no category but "all": search, favourites and "All Channels".
        const auto onlyAll =
            buildDisplayCategoriesForTv(s.copyWith({.categories = QList<LiveCategory>{{"all", "All", 4, true}}}),
                                        "Search", "Favorites", "All Channels");
        QCOMPARE(ids(onlyAll), (QStringList{"__live_tv_search__", "__favorites__", "all"}));
        // The label passed in replaces the catalogue's own name "All" for this row.
        QCOMPARE(onlyAll.at(2).name, QStringLiteral("All Channels"));
        QVERIFY(tv.at(0).isSynthetic && tv.at(1).isSynthetic);
        const auto searching =
            buildDisplayCategoriesForTv(s.copyWith({.searchQuery = QStringLiteral("channel")}), "S", "F", "A");
        // Every channel name starts with "Channel", so the query matches all four. Channel c is
        // also a favourite, and adding up both lists would give 5.
        QCOMPARE(searching.at(0).channelCount, 4); // a, b, c, d (c once)
        const auto mobile = buildDisplayCategoriesForMobile(s, "Favorites");
        QCOMPARE(ids(mobile), (QStringList{"__favorites__", "news", "sports"}));
        // A chip shows its count in brackets only when there is something to count.
        QCOMPARE(chipLabel(mobile.at(0)), QStringLiteral("Favorites (1)"));
        QCOMPARE(chipLabel({"x", "Empty", 0, false}), QStringLiteral("Empty"));
    }

    // Three sources compete for the active category: a running search wins, then a selected
    // category that is listed, then the row under the cursor. The display has rows 0 to 3, so a
    // cursor of 4 or 99 points at none of them.
    void tvChannelColumn_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("title");
        QTest::newRow("selected category listed") << "news"
                                                  << "" << 4 << "news" << QStringList{"a", "b"} << "News";
        QTest::newRow("searching ignores the cursor")
            << "news"
            << "d" << 4 << "__live_tv_search__" << QStringList{"d"} << "Search Results";
        QTest::newRow("unlisted category follows the cursor")
            << "gone"
            << "" << 3 << "sports" << QStringList{"c", "d"} << "Sports";
        // With no usable row the selected id is kept, even though it is unknown. The column is
        // then empty and carries the general title.
        QTest::newRow("unlisted, cursor outside") << "gone"
                                                  << "" << 99 << "gone" << QStringList{} << "Channels";
    }
    void tvChannelColumn()
    {
        QFETCH(QString, selected);
        QFETCH(QString, search);
        QFETCH(int, cursor);
        QFETCH(QString, active);
        QFETCH(QStringList, shown);
        QFETCH(QString, title);
        const LiveTvViewState s = catalogueState().copyWith({.selectedCategoryId = selected, .searchQuery = search});
        const auto display = buildDisplayCategoriesForTv(s, "Search", "Favorites", "All Channels");
        const QString id = tvActiveCategoryId(s, display, cursor);
        QCOMPARE(id, active);
        QCOMPARE(ids(tvShownChannels(s, id)), shown);
        std::optional<QString> name;
        // The name stays unset when the id is not among the displayed rows, which is the case that
        // leads to the title "Channels". While searching, the row's name is "Search" but the title
        // is still "Search Results".
        for (const auto &c : display) {
            if (c.id == id)
                name = c.name;
        }
        QCOMPARE(tvChannelColumnTitle(s.isSearching(), name).english, title);
        // The translation key is checked rather than the English text, so this covers which
        // message is chosen and not its wording.
        QCOMPARE(tvChannelColumnEmptyText(s.isSearching()).key, s.isSearching()
                                                                    ? QStringLiteral("no_channels_search_match")
                                                                    : QStringLiteral("no_channels_in_category"));
    }

    // A search outranks favourites for both texts. Outside these two cases the title follows the
    // selected channel and not the selected category: b belongs to news, so "NEWS" is shown while
    // sports is selected.
    void mobileTexts_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("selectedChannel");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("empty");
        QTest::newRow("searching in favourites") << "__favorites__"
                                                 << "x"
                                                 << "b"
                                                 << "Search Results"
                                                 << "No channels match your search.";
        QTest::newRow("favourites") << "__favorites__"
                                    << ""
                                    << "b"
                                    << "Favorites"
                                    << "No favorite channels yet.";
        QTest::newRow("selected channel's category") << "sports"
                                                     << ""
                                                     << "b"
                                                     << "NEWS"
                                                     << "No channels in this category.";
        QTest::newRow("no selection") << "sports"
                                      << ""
                                      << ""
                                      << "Channels"
                                      << "No channels in this category.";
    }
    void mobileTexts()
    {
        QFETCH(QString, category);
        QFETCH(QString, search);
        QFETCH(QString, selectedChannel);
        QFETCH(QString, title);
        QFETCH(QString, empty);
        // The base state already selects b, so the table needs no id to be set. An unset field in
        // copyWith() keeps the old value, which is why removing the selection takes a flag of its
        // own.
        LiveTvViewState s = catalogueState().copyWith({.selectedCategoryId = category,
                                                       .searchQuery = search,
                                                       .clearSelectedChannelId = selectedChannel.isEmpty()});
        QCOMPARE(mobilePanelTitle(s).english, title);
        QCOMPARE(mobilePanelEmptyText(s).english, empty);
    }

    // A single variant offers no choice and gets no quality badge. With more, the badge counts
    // variants and not distinct codecs: two codecs listed twice give 4. For the HEVC mark one
    // matching variant is enough.
    void badges()
    {
        LiveChannel c = channel("a", "news");
        QCOMPARE(qualityBadge(c), QString());
        LiveStreamVariant v;
        v.codecLabel = QStringLiteral("HEVC");
        c.setStreamVariants({v});
        QCOMPARE(qualityBadge(c), QString());
        QVERIFY(hasHevcVariant(c));
        LiveStreamVariant h264;
        h264.codecLabel = QStringLiteral("H.264");
        c.setStreamVariants({v, h264, v, h264});
        QCOMPARE(qualityBadge(c), QStringLiteral("4 qualities"));
        QVERIFY(hasHevcVariant(c));
        c.setStreamVariants({h264, h264});
        QVERIFY(!hasHevcVariant(c));
    }

    // Two lines are built from the same metadata. The panel's line stays empty for nested maps and
    // lists, while the top bar's line also looks inside them. Keys match whatever their case, and
    // a description that only repeats the title is dropped.
    void programmeDetails_data()
    {
        QTest::addColumn<LiveChannel>("channel");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("topBar");
        QTest::newRow("same ignoring case")
            << withMetadata({{"Program", QString("News")}, {"DESCRIPTION", QString("news")}}) << "News"
            << "News";
        QTest::newRow("title and description")
            << withMetadata({{"Program", QString("News")}, {"description", QString("Headlines")}}) << "News - Headlines"
            << "News - Headlines";
        QTest::newRow("nested now") << withMetadata({{"now", QVariantMap{{"title", QString("Match")}}}}) << ""
                                    << "Match";
        // Inside a list the first entry that is not blank is taken, so " " is passed over for
        // "Film".
        QTest::newRow("list under program")
            << withMetadata({{"program", QVariantList{QString(" "), QString("Film")}}}) << ""
            << "Film";
        QTest::newRow("number title") << withMetadata({{"title", 42}}) << "42"
                                      << "42";
        // Both keys are the same once case is ignored, so one value replaces the other and the
        // rule for which one stays has to be fixed.
        QTest::newRow("later key wins") << withMetadata({{"Title", QString("One")}, {"title", QString("Two")}}) << "Two"
                                        << "Two";
        QTest::newRow("blank skipped") << withMetadata({{"program", QString("  ")}, {"name", QString("Name")}})
                                       << "Name"
                                       << "Name";
        QTest::newRow("no metadata") << channel("x", "news") << ""
                                     << "";
    }
    void programmeDetails()
    {
        QFETCH(LiveChannel, channel);
        QFETCH(QString, panel);
        QFETCH(QString, topBar);
        QCOMPARE(panelProgramDetails(&channel).value_or(QString()), panel);
        QCOMPARE(topBarProgramDetails(&channel).value_or(QString()), topBar);
        // With no channel there is no line at all, which differs from an empty text. The
        // value_or() calls above hide that difference, so the null case is checked on its own.
        QVERIFY(!panelProgramDetails(nullptr));
    }

    // The line joins category, source name and programme, and leaves out blank parts together with
    // their separator. Without a channel only the source name remains.
    void factsLine()
    {
        LiveChannel c = channel("a", "news");
        QCOMPARE(topBarFactsLine(&c, QStringLiteral("Xtream Codes")), QStringLiteral("NEWS  |  Xtream Codes"));
        c.setMetadata({{"title", QString("Show")}});
        QCOMPARE(topBarFactsLine(&c, QStringLiteral(" ")), QStringLiteral("NEWS  |  Show"));
        QCOMPARE(topBarFactsLine(nullptr, QStringLiteral("M3U")), QStringLiteral("M3U"));
    }

    // The result depends on the gesture, on whether playback is shown and on whether fullscreen is
    // available. On an idle TV preview a tap toggles the top bar while OK still enters fullscreen.
    // Without fullscreen, tap and OK both fall back to the top bar and a double tap zaps.
    void playerGestures_data()
    {
        QTest::addColumn<int>("gesture");
        QTest::addColumn<bool>("tv");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("fullscreen");
        QTest::addColumn<int>("action");
        const int tap = int(PlayerGesture::tap), ok = int(PlayerGesture::activate), dbl = int(PlayerGesture::doubleTap);
        QTest::newRow("tv tap playing") << tap << true << true << true << int(PlayerAction::enterTvFullscreen);
        QTest::newRow("tv tap idle") << tap << true << false << true << int(PlayerAction::toggleTopBar);
        QTest::newRow("tv ok idle") << ok << true << false << true << int(PlayerAction::enterTvFullscreen);
        QTest::newRow("tv double idle") << dbl << true << false << true << int(PlayerAction::zapNext);
        QTest::newRow("tv double playing") << dbl << true << true << true << int(PlayerAction::enterTvFullscreen);
        QTest::newRow("mobile tap") << tap << false << false << true << int(PlayerAction::openMobileFullscreen);
        QTest::newRow("no fullscreen tap") << tap << true << true << false << int(PlayerAction::toggleTopBar);
        QTest::newRow("no fullscreen ok") << ok << false << true << false << int(PlayerAction::toggleTopBar);
        QTest::newRow("no fullscreen double") << dbl << true << true << false << int(PlayerAction::zapNext);
    }
    void playerGestures()
    {
        QFETCH(int, gesture);
        QFETCH(bool, tv);
        QFETCH(bool, shown);
        QFETCH(bool, fullscreen);
        QFETCH(int, action);
        // The last two inputs say which kind of fullscreen is available. The table has one flag
        // for both, so it is given to the kind that matches the mode and the other stays false.
        const PlayerActionInputs inputs{tv, shown, tv && fullscreen, !tv && fullscreen};
        QCOMPARE(int(playerActionFor(PlayerGesture(gesture), inputs)), action);
    }

    // A default state has neither channels, loading nor an error, so it is the empty body. Each
    // following line changes one field to show what that field alone decides.
    void bodies()
    {
        LiveTvViewState s;
        QCOMPARE(bodyKind(s), BodyKind::empty);
        QCOMPARE(bodyKind(s.copyWith({.isCatalogLoading = true})), BodyKind::loading);
        QCOMPARE(bodyKind(s.copyWith({.catalogErrorMessage = QStringLiteral("x")})), BodyKind::error);
        // Favourites alone still show the layout.
        QCOMPARE(bodyKind(s.copyWith({.favoriteChannels = QList<LiveChannel>{channel("f", "x")}})), BodyKind::layout);
        QVERIFY(!isPlaybackShown(catalogueState()));
        QVERIFY(isPlaybackShown(catalogueState().copyWith({.isPlayerLoading = true})));
        // A visible video does not count as shown playback when no channel is selected, while a
        // selected channel that is still loading does.
        QVERIFY(!isPlaybackShown(catalogueState().copyWith({.isVideoVisible = true, .clearSelectedChannelId = true})));
    }

    void mobileScrolling()
    {
        // The distance is judged by its size and not its direction: -200 is animated like a move
        // downwards. Very short moves are skipped, and long ones jump instead of running past many
        // rows.
        QCOMPARE(mobileScrollMotion(27), ScrollMotion::none);
        QCOMPARE(mobileScrollMotion(-200), ScrollMotion::animate);
        QCOMPARE(mobileScrollMotion(401), ScrollMotion::jump);
        // Row 3 at the top; near the end the list stops at its last screen; never above its start.
        QCOMPARE(mobileScrollTarget(3, 0, 20 * 68, 600), 3 * 68.0);
        // Row 19 would start at 19 x 68 = 1292, but the content of 1360 in a view of 600 can
        // scroll no further than 760.
        QCOMPARE(mobileScrollTarget(19, 0, 20 * 68, 600), 20 * 68.0 - 600);
        // Three rows are shorter than the view, so the furthest offset would lie above the list's
        // start. The start wins, and here it is -10 rather than 0. An index of -1 also leads to
        // the start.
        QCOMPARE(mobileScrollTarget(2, -10, 3 * 68, 600), -10.0);
        QCOMPARE(mobileScrollTarget(-1, 5, 20 * 68, 600), 5.0);

        // The tracker remembers what it has already answered, so the calls below form one sequence
        // and cannot be reordered. The category "all" makes all four channels rows, with b at
        // index 1.
        MobileScrollTracker tracker;
        LiveTvViewState s = catalogueState().copyWith({.selectedCategoryId = QStringLiteral("all")});
        QCOMPARE(tracker.rowToScrollTo(s), std::optional<int>(1)); // first build scrolls to b
        QCOMPARE(tracker.rowToScrollTo(s), std::nullopt);          // once
        // A tapped channel is not scrolled to.
        tracker.noteTapped(s, QStringLiteral("d"));
        // The tap is noted before the state with the new selection arrives. In the other order the
        // selection would look like a zap and the list would move under the user's finger.
        s = s.copyWith({.selectedChannelId = QStringLiteral("d")});
        QCOMPARE(tracker.rowToScrollTo(s), std::nullopt);
        // A zap is.
        s = s.copyWith({.selectedChannelId = QStringLiteral("a")});
        QCOMPARE(tracker.rowToScrollTo(s), std::optional<int>(0));
        // No selection clears both keys.
        QCOMPARE(tracker.rowToScrollTo(s.copyWith({.clearSelectedChannelId = true})), std::nullopt);
        // This is the same state that was answered two checks earlier. It gives a row again only
        // because the state without a selection made the tracker forget it.
        QCOMPARE(tracker.rowToScrollTo(s), std::optional<int>(0));
    }
};

// The rules and the list model need no window, so the test runs on a QCoreApplication and works
// without a display.
QTEST_GUILESS_MAIN(TestLiveTvLayoutRules)
#include "tst_live_tv_layout_rules.moc"
