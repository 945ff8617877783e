// The view state's visible channels, its memo, the token search and the channel list model.

#include "presentation/controllers/live_channel_list_model.h"
#include "presentation/controllers/live_tv_view_state.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Qt Test cases that check how a live TV view state derives its visible channels, and how the
// search functions, the channel index and the list model behave beside it. They build their data
// from one small fixed catalogue, either directly or through stateWith(), which adds favourites, a
// category and a query. The state tests then derive further states with copyWith() or
// withChannelReplaced() and compare ids, positions and often object addresses, since sharing an
// unchanged list counts as much as its content. The model tests feed such lists to a
// LiveChannelListModel and count its reset and dataChanged signals.
LiveChannel channel(const QString &id, const QString &name, const QString &category,
                    std::optional<qint64> streamId = {}, std::optional<QString> epg = {})
{
    LiveChannel c;
    c.setId(id);
    c.setName(name);
    c.setCategoryId(category);
    // The category name differs from the category id, so "news" becomes "NEWS Shows". This lets a
    // search test tell which of the two the search text holds.
    c.setCategoryName(category.toUpper() + QStringLiteral(" Shows"));
    c.setStreamId(streamId);
    c.setEpgChannelId(epg);
    // The address follows from the id alone, so a test can work out the original URL of a channel
    // again after a replacement. Both entries with id c1 therefore share one URL.
    c.setStreamUrl(QStringLiteral("http://tv.example/") + id + QStringLiteral(".m3u8"));
    return c;
}

// Reduces a list to its ids in order, so that a comparison covers order, length and duplicates. A
// plain QList of channels may be passed too, as it converts to LiveChannelRows.
QStringList ids(const LiveChannelRows &list)
{
    QStringList out;
    for (const LiveChannel &c : list)
        out.append(c.id());
    return out;
}

// The shared fixture, on whose positions the expected rows depend: c3 is at 2, c4 at 3, and c1
// appears at both 0 and 4. c4 has no stream id, and c3 and c4 share a category. The static list is
// built once, so references to its channels stay valid across tests.
const QList<LiveChannel> &catalogue()
{
    static const QList<LiveChannel> list{
        channel("c1", "Arte News", "news", 101, QStringLiteral("arte.fr")),
        channel("c2", "BBC One", "general", 202),
        channel("c3", "Sky Sports 1", "sports", 303),
        channel("c4", "Eurosport", "sports"),
        channel("c1", "Duplicate id", "news"),
    };
    return list;
}

// Builds a state with the catalogue and two favourites: f9, which exists only there, and c2, which
// is in the catalogue as well. The pair lets tests cover a channel found only among the favourites
// and one that a search must not list twice.
LiveTvViewState stateWith(const QString &category, const QString &query = {})
{
    const QList<LiveChannel> favorites{channel("f9", "Fav Sports", "__favorites__", 909), catalogue().at(1)};
    // Designated initialisers must follow the order in which the members are declared, so a new
    // field has to go in its proper place here.
    return LiveTvViewState().copyWith(
        {.channels = catalogue(), .favoriteChannels = favorites, .selectedCategoryId = category, .searchQuery = query});
}

} // namespace

// Qt Test runs the private slots as test cases. A slot with the suffix _data fills the table for
// the slot of the same name, which then runs once for each row.
class TestLiveTvViewState : public QObject {
    Q_OBJECT

private slots:
    void visibleChannels_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("visible");
        // Without a search the catalogue is shown as stored, so the repeated c1 appears twice.
        QTest::newRow("all") << "all"
                             << "" << QStringList{"c1", "c2", "c3", "c4", "c1"};
        QTest::newRow("favourites") << "__favorites__"
                                    << "" << QStringList{"f9", "c2"};
        QTest::newRow("category") << "sports"
                                  << "" << QStringList{"c3", "c4"};
        QTest::newRow("unknown category") << "nope"
                                          << "" << QStringList{};
        // A query of blanks has no tokens and must not count as a search: the category filter
        // stays in force and f9 is not added.
        QTest::newRow("blank query keeps the category") << "sports"
                                                        << "   " << QStringList{"c3", "c4"};
        // A search ignores the selected category: c3 is found although it belongs to sports and
        // news is selected. Letter case and the blanks around the words do not matter.
        QTest::newRow("two words, capitals, extra blanks") << "news"
                                                           << "  SKY   sports\t" << QStringList{"c3"};
        QTest::newRow("token across name and category") << "all"
                                                        << "arte NEWS" << QStringList{"c1"};
        // The digit 0 occurs in the stream ids 101, 202, 303 and 909. c4 has no stream id and no 0
        // elsewhere, so it is left out.
        QTest::newRow("digits match ids and stream ids") << "all"
                                                         << "0" << QStringList{"c1", "c2", "c3", "f9"};
        // Tokens match anywhere inside a word, as in "Eurosport". Matches from the catalogue come
        // first, followed by favourites that are not in it, hence f9 at the end.
        QTest::newRow("inside words") << "all"
                                      << "port" << QStringList{"c3", "c4", "f9"};
        QTest::newRow("epg id") << "all"
                                << "arte.fr" << QStringList{"c1"};
        QTest::newRow("catalogue and favourite listed once") << "all"
                                                             << "bbc" << QStringList{"c2"};
        // The word occurs only in the second c1 entry. The first entry owns the id in a search, so
        // the match is dropped and does not bring up either of them.
        QTest::newRow("a later duplicate id never shows") << "all"
                                                          << "duplicate" << QStringList{};
        QTest::newRow("unicode blank splits tokens") << "all" << QString::fromUtf8("sky\u00a0one") << QStringList{};
        QTest::newRow("no match") << "all"
                                  << "zzz" << QStringList{};
    }
    // Runs each row through the state's own list and, while it is searching, also through
    // searchLiveChannels(), so the two search paths cannot drift apart unnoticed.
    void visibleChannels()
    {
        QFETCH(QString, category);
        QFETCH(QString, query);
        QFETCH(QStringList, visible);
        const LiveTvViewState state = stateWith(category, query);
        QCOMPARE(ids(state.visibleChannels()), visible);
        // The index-backed search agrees with matching every channel one by one.
        if (state.isSearching())
            QCOMPARE(ids(searchLiveChannels(state.channels(), state.favoriteChannels(), query)), visible);
    }

    void searchAgreesWithPlainMatch()
    {
        // Tokens come out lower-cased and without empty parts, which is the form
        // matchesLiveChannelSearch() is given here.
        const QStringList tokens = liveSearchTokens(QStringLiteral("  Sky  SPORTS "));
        QCOMPARE(tokens, (QStringList{"sky", "sports"}));
        QVERIFY(matchesLiveChannelSearch(catalogue().at(2), tokens));
        // Every token has to match: Eurosport has "sports" through its category name, but "sky"
        // nowhere.
        QVERIFY(!matchesLiveChannelSearch(catalogue().at(3), tokens));
        // Fixes the fields and their order: id, name, category name, EPG id, stream id. The
        // category id is not a part of its own; the second "news" comes from "NEWS Shows".
        QCOMPARE(liveChannelSearchText(catalogue().at(0)),
                 QStringLiteral("c1 arte news NEWS Shows arte.fr 101").toLower());
        // At this level a blank query returns the whole catalogue, including the second c1. The
        // view state differs, as it goes back to its category list.
        QCOMPARE(ids(searchLiveChannels(catalogue(), {}, QStringLiteral(" "))), ids(catalogue()));
    }

    void selectedIndexAndChannel_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("index");
        QTest::newRow("all") << "all"
                             << ""
                             << "c3" << 2;
        QTest::newRow("category") << "sports"
                                  << ""
                                  << "c4" << 1;
        // The index refers to the visible list, so it is -1 here, yet selectedChannel() must still
        // find c1. Hiding a channel does not deselect it.
        QTest::newRow("hidden by the category") << "sports"
                                                << ""
                                                << "c1" << -1;
        QTest::newRow("favourite") << "__favorites__"
                                   << ""
                                   << "c2" << 1;
        // The visible list is c3, c4, f9, which puts f9 at 2. Its channel has to come from the
        // favourites, as the catalogue has no such id.
        QTest::newRow("search") << "all"
                                << "sport"
                                << "f9" << 2;
        QTest::newRow("none selected") << "all"
                                       << ""
                                       << "" << -1;
    }
    void selectedIndexAndChannel()
    {
        QFETCH(QString, category);
        QFETCH(QString, query);
        QFETCH(QString, selected);
        QFETCH(int, index);
        LiveTvViewState state = stateWith(category, query);
        if (!selected.isEmpty())
            state = state.copyWith({.selectedChannelId = selected});
        QCOMPARE(state.selectedVisibleChannelIndex(), index);
        if (selected.isEmpty())
            QVERIFY(!state.selectedChannel());
        else
            QCOMPARE(state.selectedChannel()->id(), selected);
    }

    // Publishing the top bar or an interaction keeps the very list object; what the list
    // depends on makes a new one.
    void visibleListSharedAcrossUnrelatedCopies()
    {
        const LiveTvViewState base = stateWith(QStringLiteral("sports"), QStringLiteral("sport"));
        const LiveChannelRows &visible = base.visibleChannels();
        const LiveTvViewState topBar = base.copyWith({.isTopBarVisible = false, .lastInteractionAt = 42});
        QVERIFY(topBar.visibleChannels().isSameAs(visible));
        // Selecting a channel keeps the list but must not keep an index worked out earlier: the
        // list is c3, c4, f9, so the index becomes 1 for c4.
        const LiveTvViewState selection = topBar.copyWith({.selectedChannelId = QStringLiteral("c4")});
        QVERIFY(selection.visibleChannels().isSameAs(visible));
        QCOMPARE(selection.selectedVisibleChannelIndex(), 1);
        const LiveTvViewState searched = selection.copyWith({.searchQuery = QStringLiteral("sky")});
        QCOMPARE(ids(searched.visibleChannels()), QStringList{"c3"});
        // A search result names rows of the stored lists: no channel is copied.
        QVERIFY(!searched.visibleChannels().isWholeSource());
        // Equal addresses prove that both lists use the same storage. constData() is used because
        // a non-const access could detach a shared QList and give it a new address.
        QCOMPARE(searched.visibleChannels().source().constData(), searched.channels().constData());
        QCOMPARE(&searched.visibleChannels().first(), &searched.channels().at(2));
        // Without the query the sports category applies again. It draws on the catalogue alone, so
        // f9, which the search for "sport" had added, is gone.
        const LiveTvViewState cleared = searched.copyWith({.clearSearchQuery = true});
        QCOMPARE(ids(cleared.visibleChannels()), (QStringList{"c3", "c4"}));
        // The all and favourites lists are the stored lists themselves.
        const LiveTvViewState all = cleared.copyWith({.selectedCategoryId = QStringLiteral("all")});
        QVERIFY(all.visibleChannels().isWholeSource());
        QCOMPARE(all.visibleChannels().source().constData(), all.channels().constData());
    }

    // When a value and its clear flag are passed together, the flag wins. The flags exist because
    // a field left out means "keep", so leaving it out cannot unset it.
    void copyWithFlagsWin()
    {
        const LiveTvViewState s = LiveTvViewState().copyWith({.catalogErrorMessage = QStringLiteral("x"),
                                                              .selectedChannelId = QStringLiteral("c1"),
                                                              .selectedVariantId = QStringLiteral("v"),
                                                              .catalogInfoMessage = QStringLiteral("i"),
                                                              .searchQuery = QStringLiteral("q")});
        const LiveTvViewState c = s.copyWith({.catalogErrorMessage = QStringLiteral("y"),
                                              .selectedChannelId = QStringLiteral("c2"),
                                              .searchQuery = QStringLiteral("r"),
                                              .clearCatalogErrorMessage = true,
                                              .clearCatalogInfoMessage = true,
                                              .clearSelectedChannelId = true,
                                              .clearSelectedVariantId = true,
                                              .clearSearchQuery = true});
        QVERIFY(!c.catalogErrorMessage && !c.catalogInfoMessage && !c.selectedChannelId && !c.selectedVariantId);
        // The search query is a plain string and not an optional, so clearing it leaves it empty.
        QCOMPARE(c.searchQuery, QString());
        QCOMPARE(s.copyWith({}).selectedChannelId, s.selectedChannelId);
        QVERIFY(!s.playerErrorMessage);
    }

    // setChannels() returns true when it reset the model and false when the ids stayed the same in
    // the same order. In the second case the rows remain and only changed channels are announced.
    void listModelKeepsRowsForTheSameIds()
    {
        LiveChannelListModel model;
        // The tester follows the model's signals and checks its consistency on each change; a
        // violation fails the running test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spies are attached before the first fill, so that reset is counted: the totals below
        // are 1 after it and 2 after the shortened list.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        QList<LiveChannel> list = catalogue();
        QVERIFY(model.setChannels(list));
        QCOMPARE(model.rowCount(), 5);
        QCOMPARE(model.data(model.index(2), LiveChannelListModel::NameRole).toString(), QStringLiteral("Sky Sports 1"));
        QVERIFY(!model.setChannels(list));

        // One channel replaced (its stream URL after a switch): one row changes, no reset.
        QList<LiveChannel> replaced = list;
        // Writing through the index operator detaches this copy, so the original list keeps its
        // channel and can be reused below.
        replaced[2] = replaced[2].copyWith(QStringLiteral("http://tv.example/other.m3u8"));
        QVERIFY(!model.setChannels(replaced));
        QCOMPARE(resets.size(), 1);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().at(0).value<QModelIndex>().row(), 2);

        QVERIFY(model.setChannels(list.mid(1)));
        QCOMPARE(resets.size(), 2);
        QCOMPARE(model.count(), 4);
    }

    // A channel replaced after a switch: the lists change in that one place, the visible list
    // is patched (equal to one made anew), the list model updates that one row, and the state it
    // came from keeps its own channel.
    void replacedChannelPatchesTheVisibleList_data()
    {
        // The row column is the place of the replaced channel in the visible list, or -1 if it is
        // not shown. For "port" the list is c3, c4, f9, so f9 is at 2; for "sky" only c3 is shown,
        // so c4 gives -1.
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("replacedId");
        QTest::addColumn<int>("row");
        QTest::newRow("all") << "all" << "" << "c3" << 2;
        QTest::newRow("category") << "sports" << "" << "c3" << 0;
        QTest::newRow("search") << "all" << "sport" << "c4" << 1;
        QTest::newRow("search, a favourite outside the catalogue") << "all" << "port" << "f9" << 2;
        QTest::newRow("search, not shown") << "all" << "sky" << "c4" << -1;
        QTest::newRow("favourites") << "__favorites__" << "" << "c2" << 1;
        QTest::newRow("not shown") << "news" << "" << "c3" << -1;
        QTest::newRow("duplicate id, first one") << "news" << "" << "c1" << 0;
    }
    // The replaced channel is also the selected one, so selectedChannel() supplies the stored
    // original and later shows whether the replacement arrived.
    void replacedChannelPatchesTheVisibleList()
    {
        QFETCH(QString, category);
        QFETCH(QString, query);
        QFETCH(QString, replacedId);
        QFETCH(int, row);
        const LiveTvViewState base = stateWith(category, query).copyWith({.selectedChannelId = replacedId});
        const LiveChannelRows before = base.visibleChannels();
        const int selectedBefore = base.selectedVisibleChannelIndex();
        LiveChannelListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The model is filled before the spies exist, so its first reset is not counted and zero
        // resets can be expected later.
        model.setChannels(before);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        // The stored channel itself: nothing moves.
        const LiveTvViewState same = base.withChannelReplaced(*base.selectedChannel(), {.isVideoVisible = true});
        QVERIFY(same.isVideoVisible);
        // The addresses are compared because equal content is not enough: the state must share the
        // existing indexes and not build them again. The other change passed along,
        // isVideoVisible, still takes effect.
        QCOMPARE(&same.channelIndex(), &base.channelIndex());
        QCOMPARE(&same.favoriteIndex(), &base.favoriteIndex());
        QVERIFY(same.visibleChannels().isSameAs(before));

        const QString url = QStringLiteral("http://tv.example/variant/") + replacedId;
        const LiveChannel replacement = base.selectedChannel()->copyWith(url);
        const LiveTvViewState next = base.withChannelReplaced(replacement, {.selectedVariantId = QStringLiteral("v")});
        QCOMPARE(next.selectedVariantId, QStringLiteral("v"));
        QCOMPARE(next.selectedChannel()->streamUrl().toString(), url);
        QCOMPARE(base.selectedChannel()->streamUrl().toString(), QStringLiteral("http://tv.example/%1.m3u8").arg(replacedId));
        // A state made from the new lists has no earlier list to patch, so it works out its
        // visible channels in full and serves as the reference for the patched result.
        const LiveTvViewState fresh = LiveTvViewState().copyWith({.channels = next.channels(),
                                                                  .favoriteChannels = next.favoriteChannels(),
                                                                  .selectedCategoryId = category,
                                                                  .selectedChannelId = replacedId,
                                                                  .searchQuery = query});
        QCOMPARE(ids(next.visibleChannels()), ids(fresh.visibleChannels()));
        for (qsizetype i = 0; i < fresh.visibleChannels().size(); ++i)
            QCOMPARE(next.visibleChannels().at(i).streamUrl().toString(), fresh.visibleChannels().at(i).streamUrl().toString());
        QCOMPARE(next.selectedVisibleChannelIndex(), selectedBefore);
        QCOMPARE(next.selectedVisibleChannelIndex(), fresh.selectedVisibleChannelIndex());
        // Only the first channel with the id is replaced.
        QCOMPARE(next.channels().at(4).streamUrl().toString(), catalogue().at(4).streamUrl().toString());

        // The patch names the list it was derived from and the one row that differs. Without a
        // patch, null and -1 are passed and the model has to compare the lists itself.
        const auto patch = next.visiblePatch();
        model.setChannels(next.visibleChannels(), patch ? patch->from : nullptr, patch ? patch->row : -1);
        QCOMPARE(resets.size(), 0);
        // The model must hold the new list even when no visible row changed; otherwise a later
        // patch would name a list the model does not have.
        QVERIFY(model.channels().isSameAs(next.visibleChannels()));
        if (row >= 0) {
            QCOMPARE(changes.size(), 1);
            QCOMPARE(changes.first().at(0).value<QModelIndex>().row(), row);
            QCOMPARE(model.data(model.index(row), LiveChannelListModel::StreamUrlRole).toString(), url);
        } else {
            QCOMPARE(changes.size(), 0);
        }
        // The search texts still serve the replaced list.
        const LiveTvViewState searched = next.copyWith({.searchQuery = QStringLiteral("sky")});
        QCOMPARE(ids(searched.visibleChannels()), QStringList{"c3"});
        // When c3 was the replaced channel this is its new URL, which shows that the kept search
        // texts lead to rows of the new list and not of the old one.
        QCOMPARE(searched.visibleChannels().first().streamUrl().toString(), next.channels().at(2).streamUrl().toString());
    }

    // The channels of a category come from the index's category table; a channel replaced with
    // another category moves with it, one replaced within its category keeps the table.
    void categoryTableFollowsReplacedChannels()
    {
        const LiveTvViewState base = stateWith(QStringLiteral("sports")).copyWith({.selectedChannelId = QStringLiteral("c3")});
        QCOMPARE(ids(base.visibleChannels()), (QStringList{"c3", "c4"}));
        // The table keeps both entries with the id c1; only a search drops the later one.
        QCOMPARE(ids(base.channelIndex().channelsInCategory(QStringLiteral("news"))), (QStringList{"c1", "c1"}));
        QVERIFY(base.channelIndex().channelsInCategory(QStringLiteral("none")).isEmpty());
        const LiveChannel sameCategory = base.selectedChannel()->copyWith(QStringLiteral("http://tv.example/v/c3"));
        const LiveTvViewState kept = base.withChannelReplaced(sameCategory);
        QCOMPARE(ids(kept.channelIndex().channelsInCategory(QStringLiteral("sports"))), (QStringList{"c3", "c4"}));
        // The ids alone would also match with the old list, so the URL is checked to prove that
        // the kept table now reads from the new one.
        QCOMPARE(kept.channelIndex().channelsInCategory(QStringLiteral("sports")).first().streamUrl().toString(),
                 QStringLiteral("http://tv.example/v/c3"));
        LiveChannel moved = *base.selectedChannel();
        moved.setCategoryId(QStringLiteral("news"));
        moved.setStreamUrl(QStringLiteral("http://tv.example/moved/c3"));
        const LiveTvViewState next = base.withChannelReplaced(moved);
        QCOMPARE(ids(next.channelIndex().channelsInCategory(QStringLiteral("sports"))), QStringList{"c4"});
        // The moved channel takes its catalogue position and is not appended: c3 is at 2, between
        // the c1 entries at 0 and 4.
        QCOMPARE(ids(next.channelIndex().channelsInCategory(QStringLiteral("news"))), (QStringList{"c1", "c3", "c1"}));
    }

    // A patch from a list the model no longer holds is a plain update.
    void listModelIgnoresAPatchOfAnotherList()
    {
        LiveChannelListModel model;
        model.setChannels(catalogue().mid(0, 3));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        const QList<LiveChannel> other = catalogue().mid(1, 3);
        const QList<LiveChannel> unrelated = catalogue().mid(2, 3);
        // The model holds c1, c2, c3, while the patch claims a start from c2, c3, c4. Trusting it
        // would update row 1 alone, although every id differs, so the model has to reset.
        QVERIFY(model.setChannels(unrelated, other.constData(), 1));
        QCOMPARE(resets.size(), 1);
        QCOMPARE(ids(model.channels()), ids(unrelated));
    }

    // Search texts made on another thread are taken by the index they were made for, or by one
    // derived from it with the same searchable fields, never by another list.
    void searchTextsBuiltElsewhere()
    {
        const LiveChannelIndex index(catalogue());
        const auto texts = LiveChannelIndex::buildSearchTexts(catalogue());
        // This index has the same content but its own origin. Texts are accepted by origin and not
        // by comparing channels, so it must refuse them.
        const LiveChannelIndex other(catalogue());
        other.adoptSearchTexts(texts, index.searchOrigin());
        QVERIFY(!other.hasSearchTexts());
        // The stream URL is not part of the search text, so the derived index keeps the origin and
        // the texts made for the first index still fit it.
        const auto replaced = index.withReplaced(1, catalogue().at(1).copyWith(QStringLiteral("http://x/y.ts")));
        QCOMPARE(replaced->searchOrigin(), index.searchOrigin());
        QCOMPARE(replaced->lineage(), index.lineage());
        replaced->adoptSearchTexts(texts, index.searchOrigin());
        QVERIFY(replaced->hasSearchTexts());
        // The result holds positions in the list and not ids: "sport" is in Sky Sports 1 at 2 and
        // in Eurosport at 3.
        QCOMPARE(replaced->matchingPositions({QByteArrayLiteral("sport")}), (QList<qsizetype>{2, 3}));
        LiveChannel renamed = catalogue().at(1);
        renamed.setName(QStringLiteral("Renamed"));
        // The name is part of the search text. With the old origin, texts still saying "bbc one"
        // would be accepted for the renamed channel.
        QVERIFY(index.withReplaced(1, renamed)->searchOrigin() != index.searchOrigin());
    }
};

// The guiless main creates a QCoreApplication, so the tests need no display. The moc file is
// included after it because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestLiveTvViewState)
#include "tst_live_tv_view_state.moc"
