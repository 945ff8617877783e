// The library filter model and the search session: the two rating scales, facet matching, the
// option lists, the caches that hand back the same list, the enrichment limits and the Backspace
// of the search box.

#include "presentation/screens/library/library_filters.h"
#include "presentation/screens/library/library_genre_enrichment.h"
#include "presentation/screens/library/library_search_session.h"
#include "presentation/utils/media_filter_utils.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <functional>

namespace {

// An empty genre, year or rating leaves that field unset instead of storing an empty text, so a
// test can build a title that has no such value. The title is assigned even when it is empty.
MovieItem filterMovie(qint64 id, const QString &genre, const QString &year, const QString &rating,
                      const QString &title = QStringLiteral("Title"))
{
    MovieItem m;
    m.id = id;
    m.title = title;
    if (!genre.isEmpty())
        m.genre = genre;
    if (!year.isEmpty())
        m.year = year;
    if (!rating.isEmpty())
        m.rating = rating;
    return m;
}

// Passed as a predicate to LibrarySearchSession::apply() and clear(), which need to tell the
// built-in categories from those of a server. Id 7 in the session test counts as a server category
// because it matches none of the three.
bool isVirtualMovieCategory(qint64 id)
{
    return id == MovieScreenTraits::allCategoryId || id == MovieScreenTraits::favoritesCategoryId ||
           id == MovieScreenTraits::recentCategoryId;
}

} // namespace

// Qt Test calls the private slots by reflection, and a slot ending in _data supplies the rows for
// the slot of the same name, so the two names must stay paired. The class has no fields: each test
// builds its own lists, models and memos and depends on no other test having run.
class TestLibraryFilters : public QObject {
    Q_OBJECT

private slots:
    void ratingScales_data();
    void ratingScales();
    void matchingNarrowsByEveryCriterion();
    void optionsAreSortedUnions();
    void resultIsTheSameListWhileNothingChanged();
    void enrichmentCandidatesAreBounded();
    void detailGenresReachTheFacets();
    void detailGenreCacheIsBounded();
    void enrichmentKeepsEightInFlightAndStopsWhenClosed();
    void backspaceRemovesWholeCodePoints_data();
    void backspaceRemovesWholeCodePoints();
    void searchSessionRestoresTheCategory();
    void bigListsGetTheSameFacetsOnHelperThreads();
    void movieFacetsReadTheStoredTenPointRating_data();
    void movieFacetsReadTheStoredTenPointRating();
    void movieFacetsReadPrefixedTextsWhole();
    void titlesShareOneListPerCombinationOfCodes_data();
    void titlesShareOneListPerCombinationOfCodes();
    void languageCodesFollowTheFieldOrder_data();
    void languageCodesFollowTheFieldOrder();
    void bigListsGetTheSameOptionsOnHelperThreads();
};

void TestLibraryFilters::ratingScales_data()
{
    // The column names must match the QFETCH names in ratingScales(), and the types must match
    // too, or the fetch fails at run time.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("movie");
    QTest::addColumn<double>("series");
    // -1: none.
    QTest::newRow("7.5") << "7.5" << 7.5 << 7.5;
    // A decimal comma reads like a decimal point.
    QTest::newRow("7,5") << "7,5" << 7.5 << 7.5;
    // A low bare number counts as a mark out of five and is doubled: 4 becomes 8.0, and 4.5 in the
    // next row becomes 9.0, while 7.5 above stays as it is.
    QTest::newRow("4") << "4" << 8.0 << 8.0;
    QTest::newRow("4.5") << "4.5" << 9.0 << 9.0;
    // An explicit denominator is scaled to ten: 3.5 / 5 * 10 = 7.0.
    QTest::newRow("3.5/5") << "3.5/5" << 7.0 << 7.0;
    QTest::newRow("8/10") << "8/10" << 8.0 << 8.0;
    // Here the two scales part. The movie rule gives no rating for a bare 85, while the series
    // rule passes the number through unscaled.
    QTest::newRow("85") << "85" << -1.0 << 85.0;
    // With a percent mark the movie rule divides by ten, 75 to 7.5, and the series rule gives
    // nothing. The same holds for the word "percent" in the next row.
    QTest::newRow("75%") << "75%" << 7.5 << -1.0;
    QTest::newRow("85 percent") << "85 percent" << 8.5 << -1.0;
    QTest::newRow("6.8 stars") << "6.8 stars" << 6.8 << -1.0;
    // The movie rule keeps the 9 and does not apply this denominator, whereas the series rule
    // does: 9 / 200 * 10 = 0.45.
    QTest::newRow("9/200") << "9/200" << 9.0 << 0.45;
    // Zero means unrated on both scales, not a rating of 0.0.
    QTest::newRow("0") << "0" << -1.0 << -1.0;
    QTest::newRow("0.0") << "0.0" << -1.0 << -1.0;
    QTest::newRow("N/A") << "N/A" << -1.0 << -1.0;
    QTest::newRow("empty") << "" << -1.0 << -1.0;
}

void TestLibraryFilters::ratingScales()
{
    QFETCH(QString, text);
    QFETCH(double, movie);
    QFETCH(double, series);
    const std::optional<double> m = LibraryRating::movieTenScale(text);
    const std::optional<double> s = LibraryRating::seriesTenScale(text);
    // Presence is compared first. A mismatch ends the row here, so the value checks below never
    // compare a real rating with the -1 marker.
    QCOMPARE(m.has_value(), movie >= 0);
    QCOMPARE(s.has_value(), series >= 0);
    // qFuzzyCompare is a relative comparison and unreliable around zero. That does not matter
    // here, because no row expects a rating of 0.0.
    if (m)
        QVERIFY2(qFuzzyCompare(*m, movie), qPrintable(QString::number(*m)));
    if (s)
        QVERIFY2(qFuzzyCompare(*s, series), qPrintable(QString::number(*s)));
}

void TestLibraryFilters::matchingNarrowsByEveryCriterion()
{
    const QList<MovieItem> movies{filterMovie(1, "Action, Drama", "2020", "8.1", "Heat [FR]"),
                                  filterMovie(2, "action", "2019", "N/A"),
                                  filterMovie(3, "Comedy", "2020", "6.5"),
                                  filterMovie(4, "", "2020", "9")};
    // The first argument holds facets that are already known and the last holds genres from detail
    // answers. Both are empty, so the table comes from the movies alone.
    const LibraryFacetTable table = LibraryFilters<MovieScreenTraits>::withFacets({}, movies, {});
    // Reduces a match to its ids in the order returned, so the comparisons below also check that
    // match() keeps the order of the source list.
    const auto ids = [&](const LibraryFilterSelection &selection) {
        QList<qint64> out;
        for (const MovieItem &m : LibraryFilters<MovieScreenTraits>::match(movies, table, selection))
            out.append(m.id);
        return out;
    };
    // The selection fields are genre, language, year and rating index, in that order. Genres match
    // without regard to case, so "ACTION" finds both "Action, Drama" and "action".
    QCOMPARE(ids({QStringLiteral("ACTION"), {}, {}, 0}), (QList<qint64>{1, 2}));
    // Two criteria must both hold: title 2 falls out by its year, and 8.1, 6.5 and 9 all pass
    // rating index 2.
    QCOMPARE(ids({{}, {}, QStringLiteral("2020"), 2}), (QList<qint64>{1, 3, 4}));
    // Index 3 is stricter than index 2: 6.5 no longer passes, 8.1 and 9 do.
    QCOMPARE(ids({{}, {}, {}, 3}), (QList<qint64>{1, 4}));
    // Title 2 also has the genre, but "N/A" gives it no rating, and a title without one fails any
    // rating filter above index 0.
    QCOMPARE(ids({QStringLiteral("action"), {}, {}, 1}), (QList<qint64>{1}));
    // Checked in the table first, so that a failure shows whether the language was not extracted
    // from "[FR]" or was extracted but not matched.
    const QStringList heatLanguages = table.value(1).languages;
    QVERIFY2(heatLanguages.contains(QStringLiteral("FR")), qPrintable(heatLanguages.join(u',')));
    QCOMPARE(ids({{}, QStringLiteral("FR"), {}, 0}), (QList<qint64>{1}));
    // A rating index out of range is clamped.
    QCOMPARE(ids({{}, {}, {}, 9}), (QList<qint64>{1, 4}));
}

void TestLibraryFilters::optionsAreSortedUnions()
{
    const QList<MovieItem> movies{filterMovie(1, "drama, Action", "2001", ""), filterMovie(2, "Drama", "2019", ""),
                                  filterMovie(3, "action", "1999, 2019", "")};
    const LibraryFacetTable table = LibraryFilters<MovieScreenTraits>::withFacets({}, movies, {});
    const LibraryFilterOptions options = LibraryFilters<MovieScreenTraits>::options(movies, table);
    // Options keep the spelling of the source, so "Action" and "action" are separate entries
    // although matching ignores case. The sort is case-sensitive, which puts capitals before small
    // letters.
    QCOMPARE(options.genres, (QStringList{"Action", "Drama", "action", "drama"}));
    // Years run from newest to oldest. "1999, 2019" yields two years, and 2019 appears once
    // although two titles carry it.
    QCOMPARE(options.years, (QStringList{"2019", "2001", "1999"}));
}

void TestLibraryFilters::resultIsTheSameListWhileNothingChanged()
{
    QList<MovieItem> movies;
    // Half of the titles are Drama (3000). Two in three have the rating 7 (4000), the others none,
    // which gives the sizes expected below.
    for (int i = 0; i < 6000; ++i)
        movies.append(filterMovie(i + 1, i % 2 ? "Drama" : "Action", "2020", i % 3 ? "7" : ""));
    LibraryFilterModel<MovieScreenTraits> model;
    const LibraryFilterSelection drama{QStringLiteral("Drama"), {}, {}, 0};
    const QList<MovieItem> first = QCoro::waitFor(model.filtered(movies, drama));
    QCOMPARE(first.size(), 3000);
    const QList<MovieItem> second = QCoro::waitFor(model.filtered(movies, drama));
    // Equal data pointers mean that both lists share one buffer, so nothing was rebuilt. The first
    // list is still alive here, so a new buffer could not have landed at the same address.
    QCOMPARE(second.constData(), first.constData());
    // No filter: the source itself.
    const QList<MovieItem> none = QCoro::waitFor(model.filtered(movies, {}));
    QCOMPARE(none.constData(), movies.constData());
    // Options once per list object; a changed selection computes anew.
    const LibraryFilterOptions options = QCoro::waitFor(model.options(movies));
    QCOMPARE(options.genres, (QStringList{"Action", "Drama"}));
    // One facet entry per title: filtering and then asking for options on the same list does not
    // add entries twice.
    QCOMPARE(model.facetCount(), 6000);
    const QList<MovieItem> rated = QCoro::waitFor(model.filtered(movies, {{}, {}, {}, 2}));
    QCOMPARE(rated.size(), 4000);
}

void TestLibraryFilters::enrichmentCandidatesAreBounded()
{
    QList<MovieItem> movies;
    // Ids 1, 11, 21 and so on have a genre, which leaves 900 titles without one, far more than the
    // limit.
    for (int i = 0; i < 1000; ++i)
        movies.append(filterMovie(i + 1, i % 10 == 0 ? "Drama" : "", "", ""));
    LibraryFilterModel<MovieScreenTraits> model;
    QList<qint64> candidates = model.enrichmentCandidates(movies);
    // The limit of 200 applies to titles that lack a genre. Id 1 is skipped and the list starts at
    // 2; id 11 would lie well inside the first 200 if it were not left out for its genre.
    QCOMPARE(candidates.size(), 200);
    QCOMPARE(candidates.first(), 2);
    QVERIFY(!candidates.contains(11));
    // A recorded answer (also a failure) is not asked again.
    model.recordDetailGenre(2, std::nullopt);
    model.recordDetailGenre(3, QStringLiteral("Horror"));
    candidates = model.enrichmentCandidates(movies);
    QCOMPARE(candidates.first(), 4);
    // Clearing forgets the recorded answers too, so id 2 becomes a candidate again.
    model.clearAll();
    QCOMPARE(model.enrichmentCandidates(movies).first(), 2);
}

void TestLibraryFilters::detailGenresReachTheFacets()
{
    const QList<MovieItem> movies{filterMovie(1, "", "", ""), filterMovie(2, "Drama", "", "")};
    LibraryFilterModel<MovieScreenTraits> model;
    // Asking for the options before the detail genre arrives makes the model compute them once, so
    // the later call shows that invalidation takes effect.
    QCOMPARE(QCoro::waitFor(model.options(movies)).genres, QStringList{"Drama"});
    // The return value tells whether the answer brought a genre: true for "Horror", false for the
    // empty text on the next line.
    QVERIFY(model.recordDetailGenre(1, QStringLiteral("Horror")));
    QVERIFY(!model.recordDetailGenre(2, QString()));
    // The list object is unchanged and options are computed once per list object, so the new genre
    // needs this call to show up in them.
    model.invalidateOptions();
    QCOMPARE(QCoro::waitFor(model.options(movies)).genres, (QStringList{"Drama", "Horror"}));
    const QList<MovieItem> horror = QCoro::waitFor(model.filtered(movies, {QStringLiteral("horror"), {}, {}, 0}));
    QCOMPARE(horror.size(), 1);
    QCOMPARE(horror.first().id, 1);
}

void TestLibraryFilters::detailGenreCacheIsBounded()
{
    LibraryDetailGenreCache cache(3);
    cache.record(1, QStringLiteral("A"));
    cache.record(2, QStringLiteral("B"));
    cache.record(3, QStringLiteral("C"));
    // This read is a step of the test as well as a check. It makes 1 the most recently used entry,
    // so adding 4 to the full cache drops 2, although 1 was recorded first.
    QCOMPARE(cache.genre(1), std::optional<QString>(QStringLiteral("A")));
    cache.record(4, QStringLiteral("D"));
    QCOMPARE(cache.size(), 3);
    QVERIFY(cache.contains(1));
    QVERIFY(!cache.contains(2));
}

void TestLibraryFilters::enrichmentKeepsEightInFlightAndStopsWhenClosed()
{
    QList<qint64> ids;
    for (int i = 0; i < 40; ++i)
        ids.append(i + 1);
    int inFlight = 0;
    int most = 0;
    int asked = 0;
    bool open = true;
    QList<qint64> recorded;
    // Stands in for the detail request. The counter goes up before the suspension and down after
    // it, so it holds the number of requests waiting at one time, and "most" keeps its peak. The
    // captured locals outlive the coroutines because waitFor() blocks until the whole run is done.
    const auto fetch = [&](qint64 id) -> QCoro::Task<std::optional<QString>> {
        ++asked;
        most = std::max(most, ++inFlight);
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        --inFlight;
        // A failing request must not end the run: id 3 is still recorded, and the ids after it are
        // still asked.
        if (id == 3)
            throw std::runtime_error("offline");
        if (id == 20)
            open = false;
        // Odd ids get a genre and even ids get none, so both kinds of answer pass through
        // record().
        co_return id % 2 ? std::optional<QString>(QStringLiteral("Drama")) : std::nullopt;
    };
    const auto record = [&](qint64 id, std::optional<QString> genre) {
        recorded.append(id);
        return genre.has_value();
    };
    const bool gained = QCoro::waitFor(primeGenresFromDetails(ids, fetch, record, [&] { return open; }));
    QVERIFY(gained);
    QCOMPARE(most, 8);
    // The group holding 20 finishes; none starts after it.
    QCOMPARE(asked, 24);
    // Each request that was started is also recorded, including the failed one and those that end
    // after the close.
    QCOMPARE(recorded.size(), 24);
    QVERIFY(recorded.contains(3));
}

void TestLibraryFilters::backspaceRemovesWholeCodePoints_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("ascii") << "abc" << "ab";
    // The emoji takes two UTF-16 units in a QString. Removing just the last unit would leave half
    // a surrogate pair behind the "ab".
    QTest::newRow("emoji") << QString::fromUtf8("ab\xF0\x9F\x98\x80") << "ab";
    // Each letter is two bytes in UTF-8 but a single UTF-16 unit, so exactly one letter goes.
    QTest::newRow("arabic") << QString::fromUtf8("\xD8\xAD\xD8\xA8") << QString::fromUtf8("\xD8\xAD");
    // A low surrogate with nothing before it is removed alone; there is no preceding unit to
    // inspect.
    QTest::newRow("lone low surrogate") << QString(QChar(0xDC00)) << QString();
}

void TestLibraryFilters::backspaceRemovesWholeCodePoints()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    LibrarySearchSession session;
    session.open(std::nullopt);
    session.setInput(text);
    // The return value reports whether anything was removed, so it is false for an empty box.
    QCOMPARE(session.removeLastCharacter(), !text.isEmpty());
    QCOMPARE(session.input(), expected);
}

void TestLibraryFilters::searchSessionRestoresTheCategory()
{
    LibrarySearchSession session;
    session.open(MovieScreenTraits::favoritesCategoryId);
    // The keyboard can be begun once until endKeyboard() is called; a second begin is refused.
    QVERIFY(session.beginKeyboard());
    QVERIFY(!session.beginKeyboard());
    session.endKeyboard(QStringLiteral(" heat "));
    auto applied = session.apply(MovieScreenTraits::favoritesCategoryId, MovieScreenTraits::allCategoryId,
                                 isVirtualMovieCategory);
    // The query is trimmed: " heat " is applied as "heat".
    QCOMPARE(applied.query, QStringLiteral("heat"));
    // When the search starts in a virtual category, apply() returns the all-titles category passed
    // as its second argument. Favorites is remembered for clear().
    QCOMPARE(applied.virtualCategory, std::optional<qint64>(MovieScreenTraits::allCategoryId));
    // A second search keeps the first remembered category.
    session.setInput(QStringLiteral("ronin"));
    // The current category is now the all-titles one, set by the first search. Remembering it here
    // would make clear() return to it instead of to Favorites.
    applied = session.apply(MovieScreenTraits::allCategoryId, MovieScreenTraits::allCategoryId, isVirtualMovieCategory);
    QCOMPARE(session.mode(), LibraryInteractionMode::Search);
    QCOMPARE(session.clear(true, isVirtualMovieCategory),
             std::optional<qint64>(MovieScreenTraits::favoritesCategoryId));
    QCOMPARE(session.mode(), LibraryInteractionMode::None);
    QVERIFY(!session.exists(false, false));
    // A server category shows again by itself; a blank query leaves search mode.
    session.open(std::optional<qint64>(7));
    session.setInput(QStringLiteral("   "));
    applied = session.apply(7, MovieScreenTraits::allCategoryId, isVirtualMovieCategory);
    QCOMPARE(session.mode(), LibraryInteractionMode::None);
    QCOMPARE(applied.virtualCategory, std::nullopt);
    // Reopening after a search shows that query in the box.
    session.setInput(QStringLiteral("heat"));
    session.apply(7, MovieScreenTraits::allCategoryId, isVirtualMovieCategory);
    // Leaving search mode this way does not clear the query, which is what lets open() put it back
    // in the box.
    session.setMode(LibraryInteractionMode::None);
    session.open(MovieScreenTraits::allCategoryId);
    QCOMPARE(session.input(), QStringLiteral("heat"));
}

void TestLibraryFilters::bigListsGetTheSameFacetsOnHelperThreads()
{
    // Enough titles for the helper threads; repeated genres, years and ratings share their
    // memo entries, an id seen twice keeps its first title's facets, known ids stay as they are.
    const QStringList genres{QStringLiteral("Drama, Action"), QStringLiteral("Comedy"), QString(),
                             QStringLiteral("[{\"name\":\"Horror\"}]")};
    const QStringList ratings{QStringLiteral("7,5"), QStringLiteral("85 percent"), QStringLiteral("3.5/5"), QString()};
    QList<MovieItem> items;
    // The remainder of i / 4 picks both genre and rating: 1 is Comedy, 2 no genre, 3 the JSON
    // text, 0 "Drama, Action". Titles whose id divides by 3 carry "VOSTFR english", the others
    // "[FR]".
    for (int i = 1; i <= 30000; ++i)
        items.append(filterMovie(i, genres.at(i % 4), QString::number(1980 + i % 40), ratings.at(i % 4),
                                 QStringLiteral("Movie %1 %2").arg(i).arg(i % 3 ? QStringLiteral("[FR]") : QStringLiteral("VOSTFR english"))));
    // Repeats id 5, whose first title is Comedy (5 % 4 = 1). Western must not replace it.
    items.append(filterMovie(5, QStringLiteral("Western"), QString(), QString()));
    LibraryFacetTable known;
    // Id 7 would get Horror from its own text (7 % 4 = 3), so finding Anime in the result proves
    // that the known entry was kept.
    known.insert(7, LibraryFilters<MovieScreenTraits>::facetsOf(filterMovie(7, QStringLiteral("Anime"), {}, {}), {}));
    const LibraryDetailGenres details{{2, QStringLiteral("Mystery")}};
    const LibraryFacetTable table = LibraryFilters<MovieScreenTraits>::withFacets(known, items, details);
    // There are 30001 items but 30000 distinct ids.
    QCOMPARE(table.size(), 30000);
    for (const MovieItem &item : std::as_const(items).first(30000)) {
        // The expected facets are computed one title at a time, without the shared memo or the
        // helper threads. An id with no entry in details gets the default value, which means no
        // detail genre.
        const LibraryTitleFacets expected = item.id == 7
            ? known.value(7)
            : LibraryFilters<MovieScreenTraits>::facetsOf(item, details.value(item.id));
        const LibraryTitleFacets got = table.value(item.id);
        QCOMPARE(got.genres, expected.genres);
        QCOMPARE(got.genresLower, expected.genresLower);
        QCOMPARE(got.languages, expected.languages);
        QCOMPARE(got.years, expected.years);
        QCOMPARE(got.rating, expected.rating);
    }
    QCOMPARE(table.value(2).genres, QStringList{QStringLiteral("Mystery")});
    QCOMPARE(table.value(5).genres, QStringList{QStringLiteral("Comedy")});
    QCOMPARE(table.value(3).languages, (QStringList{QStringLiteral("FR"), QStringLiteral("EN")}));
}

void TestLibraryFilters::movieFacetsReadPrefixedTextsWhole()
{
    // Texts that continue a shared prefix give the facets of the whole text, as texts stored in
    // one run do; one memo serves both.
    const CompactText prefix(QStringLiteral("Serie "));
    MovieItem plain = filterMovie(1, QStringLiteral("Serie Drama, Action"), QStringLiteral("Serie 1999"),
                                  QStringLiteral("Serie 7/10"), QStringLiteral("Serie [FR] arabic"));
    plain.description = QStringLiteral("Serie english");
    plain.cast = QStringLiteral("Serie german");
    MovieItem prefixed = plain;
    // Same characters as the plain title, but held as the shared prefix plus a remainder. The
    // fields below are built the same way, so any difference in the facets comes from how the text
    // is stored.
    prefixed.title = CompactText::withPrefix(prefix, "[FR] arabic");
    prefixed.description = CompactText::withPrefix(prefix, "english");
    prefixed.cast = CompactText::withPrefix(prefix, "german");
    prefixed.genre = CompactText::withPrefix(prefix, "Drama, Action");
    prefixed.year = CompactText::withPrefix(prefix, "1999");
    prefixed.rating = CompactText::withPrefix(prefix, "7/10");
    // Makes sure that the texts really are in two pieces; otherwise the comparison would exercise
    // the plain path twice.
    QVERIFY(!prefixed.title.contiguousUtf8());
    QVERIFY(!prefixed.genre.contiguousUtf8());
    LibraryFacetMemo memo;
    const LibraryTitleFacets a = LibraryFilters<MovieScreenTraits>::facetsOf(plain, std::nullopt, memo);
    const LibraryTitleFacets b = LibraryFilters<MovieScreenTraits>::facetsOf(prefixed, std::nullopt, memo);
    const QStringList wholeTexts = extractLanguageCodesFromValues(
        {plain.title.toString(), plain.genre.toOptional(), plain.description.toString(), plain.cast.toOptional()});
    // The title gives FR and AR, the description EN and the cast DE; the genre adds none.
    QCOMPARE(wholeTexts.size(), 4);
    QCOMPARE(a.languages, wholeTexts);
    QCOMPARE(b.languages, a.languages);
    QCOMPARE(b.genres, a.genres);
    QCOMPARE(b.genresLower, a.genresLower);
    QCOMPARE(a.years, QStringList{QStringLiteral("1999")});
    QCOMPARE(b.years, a.years);
    // Without this check two missing ratings would compare equal and the next line would prove
    // nothing.
    QVERIFY(a.rating.has_value());
    QCOMPARE(b.rating, a.rating);
}

void TestLibraryFilters::titlesShareOneListPerCombinationOfCodes_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QStringList>("codes");
    // Both titles name the same codes in the same order but spell them differently, so sharing has
    // to depend on the codes found and not on the title text.
    QTest::newRow("two codes") << QStringLiteral("Heat [FR] english") << QStringLiteral("Ronin (fr) - EN")
                               << QStringList{QStringLiteral("FR"), QStringLiteral("EN")};
    QTest::newRow("five codes") << QStringLiteral("en fr de es it") << QStringLiteral("ENG FRA GER SPA ITA")
                                << QStringList{QStringLiteral("EN"), QStringLiteral("FR"), QStringLiteral("DE"),
                                               QStringLiteral("ES"), QStringLiteral("IT")};
}

void TestLibraryFilters::titlesShareOneListPerCombinationOfCodes()
{
    QFETCH(QString, title);
    QFETCH(QString, other);
    QFETCH(QStringList, codes);
    LibraryFacetMemo memo;
    const LibraryTitleFacets a = LibraryFilters<MovieScreenTraits>::facetsOf(filterMovie(1, {}, {}, {}, title), std::nullopt, memo);
    const LibraryTitleFacets b = LibraryFilters<MovieScreenTraits>::facetsOf(filterMovie(2, {}, {}, {}, other), std::nullopt, memo);
    // A third title with another combination goes through the same memo, to show that it gets its
    // own list and not the shared one.
    const LibraryTitleFacets c = LibraryFilters<MovieScreenTraits>::facetsOf(filterMovie(3, {}, {}, {}, QStringLiteral("de")),
                                                                             std::nullopt, memo);
    QCOMPARE(a.languages, codes);
    QCOMPARE(b.languages, codes);
    // Equal contents were checked above; equal pointers show that both titles use one buffer.
    QCOMPARE(a.languages.constData(), b.languages.constData());
    QCOMPARE(c.languages, QStringList{QStringLiteral("DE")});
}

void TestLibraryFilters::movieFacetsReadTheStoredTenPointRating_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("rating");
    // The catalogue's own values stay as the card shows them; other texts take the movie rule.
    QTest::newRow("4 stays 4") << "4" << 4.0;
    QTest::newRow("7.5") << "7.5" << 7.5;
    QTest::newRow("10") << "10" << 10.0;
    QTest::newRow("comma") << "7,5" << 7.5;
    QTest::newRow("ratio") << "3.5/5" << 7.0;
    QTest::newRow("percent") << "85 percent" << 8.5;
    QTest::newRow("85 is none") << "85" << -1.0;
    QTest::newRow("0 is none") << "0" << -1.0;
}

void TestLibraryFilters::movieFacetsReadTheStoredTenPointRating()
{
    QFETCH(QString, stored);
    QFETCH(double, rating);
    const LibraryTitleFacets f =
        LibraryFilters<MovieScreenTraits>::facetsOf(filterMovie(1, QString(), QString(), stored), std::nullopt);
    // A missing rating becomes -1, the marker used in the rows.
    QCOMPARE(f.rating.value_or(-1.0), rating);
    // "4" no longer passes "8+ /10" (it did when read as 4 of 5).
    const QList<MovieItem> one{filterMovie(1, QString(), QString(), QStringLiteral("4"))};
    const LibraryFacetTable table = LibraryFilters<MovieScreenTraits>::withFacets({}, one, {});
    // The two thresholds bracket the value: 4 fails index 3 and passes index 1, while a 4 read as
    // 8 would pass both.
    QVERIFY(LibraryFilters<MovieScreenTraits>::match(one, table, {{}, {}, {}, 3}).isEmpty());
    QCOMPARE(LibraryFilters<MovieScreenTraits>::match(one, table, {{}, {}, {}, 1}).size(), 1);
}


// Codes in the order title, genre, description, cast, director (series: title, genre, plot),
// each once, wherever it first appears.
void TestLibraryFilters::languageCodesFollowTheFieldOrder_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("genre");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("cast");
    QTest::addColumn<QString>("director");
    QTest::addColumn<QStringList>("movie");
    QTest::addColumn<QStringList>("series");
    // The cast adds DE for the movie only, since the series order ends with the plot.
    QTest::newRow("one per field") << "Heat [FR]" << "English drama" << "Arabic dub" << "German cast" << ""
                                   << QStringList{"FR", "EN", "AR", "DE"} << QStringList{"FR", "EN", "AR"};
    // "french", "fr" and "english" repeat codes already found and add nothing. AR comes from the
    // director, so the series list lacks it.
    QTest::newRow("repeats kept once") << "Heat VOSTFR" << "french" << "en, fr" << "english" << "ara"
                                       << QStringList{"FR", "EN", "AR"} << QStringList{"FR", "EN"};
    QTest::newRow("only the later fields") << "Heat" << "" << "" << "" << "deu" << QStringList{"DE"} << QStringList{};
    QTest::newRow("none") << "Heat" << "Drama" << "" << "" << "" << QStringList{} << QStringList{};
}

void TestLibraryFilters::languageCodesFollowTheFieldOrder()
{
    QFETCH(QString, title);
    QFETCH(QString, genre);
    QFETCH(QString, description);
    QFETCH(QString, cast);
    QFETCH(QString, director);
    QFETCH(QStringList, movie);
    QFETCH(QStringList, series);
    MovieItem m = filterMovie(1, genre, {}, {}, title);
    m.description = description;
    // An empty cast or director stays unset, so these rows also cover fields that hold no value.
    if (!cast.isEmpty())
        m.cast = cast;
    if (!director.isEmpty())
        m.director = director;
    // The same texts again through one memo: a memo hit gives what a miss gave.
    LibraryFacetMemo memo;
    // The first call fills the memo and the second finds its entries there.
    QCOMPARE(LibraryFilters<MovieScreenTraits>::facetsOf(m, {}, memo).languages, movie);
    QCOMPARE(LibraryFilters<MovieScreenTraits>::facetsOf(m, {}, memo).languages, movie);
    SeriesItem s;
    s.id = 1;
    s.title = title;
    if (!genre.isEmpty())
        s.genre = genre;
    // The description column serves as the plot. The cast and director texts are not given to the
    // series, which is why its expected lists can be shorter.
    s.plot = description;
    QCOMPARE(LibraryFilters<SeriesScreenTraits>::facetsOf(s, {}).languages, series);
}

// Options of a list big enough for the helper threads are those of its titles' facets.
void TestLibraryFilters::bigListsGetTheSameOptionsOnHelperThreads()
{
    const QStringList genres{QStringLiteral("Drama, Action"), QStringLiteral("Comedy"), QString(),
                             QStringLiteral("thriller")};
    const QStringList tags{QStringLiteral("[FR]"), QStringLiteral("(EN)"), QString(), QStringLiteral("Arabic")};
    QList<MovieItem> items;
    // Dividing by 7 before taking the remainder changes the tag every seven titles, so genres and
    // tags meet in varying pairs instead of in step.
    for (int i = 1; i <= 45000; ++i)
        items.append(filterMovie(i, genres.at(i % 4), QString::number(1950 + i % 70), {},
                                 QStringLiteral("Movie %1 %2").arg(i).arg(tags.at((i / 7) % 4))));
    // One title far into the list alone brings a genre, a language and a year.
    items[40000].genre = QStringLiteral("Western");
    items[40000].year = QStringLiteral("1901");
    items[40000].title = QStringLiteral("Lone German");
    const LibraryFacetTable table = LibraryFilters<MovieScreenTraits>::withFacets({}, items, {});
    const LibraryFilterOptions options = LibraryFilters<MovieScreenTraits>::options(items, table);
    // The expected unions are gathered title by title from facetsOf(), independently of options().
    QSet<QString> g;
    QSet<QString> l;
    QSet<QString> y;
    for (const MovieItem &item : std::as_const(items)) {
        const LibraryTitleFacets f = LibraryFilters<MovieScreenTraits>::facetsOf(item, {});
        g.unite(QSet<QString>(f.genres.cbegin(), f.genres.cend()));
        l.unite(QSet<QString>(f.languages.cbegin(), f.languages.cend()));
        y.unite(QSet<QString>(f.years.cbegin(), f.years.cend()));
    }
    // A QSet has no defined order, so the values are sorted the way options() returns them: genres
    // ascending, years descending.
    QStringList wantGenres = g.values();
    std::sort(wantGenres.begin(), wantGenres.end());
    QStringList wantYears = y.values();
    std::sort(wantYears.begin(), wantYears.end(), std::greater<>());
    QCOMPARE(options.genres, wantGenres);
    QCOMPARE(options.years, wantYears);
    // Languages are compared as sets, so this test does not fix their order.
    QCOMPARE(QSet<QString>(options.languages.cbegin(), options.languages.cend()), l);
    QVERIFY(options.genres.contains(QStringLiteral("Western")));
    QVERIFY(options.languages.contains(QStringLiteral("DE")));
    QCOMPARE(options.years.last(), QStringLiteral("1901"));
}

// Provides main() with an application object, which the event loop behind QCoro::waitFor() and the
// timers needs. The moc file is included below because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestLibraryFilters)
#include "tst_library_filters.moc"
