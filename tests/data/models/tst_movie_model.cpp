/*
 * Checks how MovieModel and MovieMetadata turn server JSON into titles, years, ratings, genres and
 * stream URLs. The table tests feed one small JSON text per row through modelOf and compare one
 * member, picked by fieldOf, with an exact text. Other tables call the scanners of MovieMetadata
 * directly on UTF-8 bytes. The two list tests work by agreement instead: they build one large
 * list, read it by two routes and compare the entities as text, so a change of a field rule shows
 * up in the tables and a change of the list reading shows up there.
 */
#include "data/models/movie_metadata.h"
#include "data/models/movie_model.h"
#include "platform/json/json_document.h"
#include "support/movie_entity_text.h"

#include <QTest>

namespace {

// Fixed so that the year rows don't depend on the clock: with 2026, the text 2027 is kept as next
// year and 2028 is dropped.
constexpr int kCurrentYear = 2026;

QString fieldOf(const MovieModel &m, const QString &field)
{
    if (field == QLatin1String("id"))
        return QString::number(m.streamId);
    if (field == QLatin1String("title"))
        return m.title;
    if (field == QLatin1String("poster"))
        return m.poster;
    if (field == QLatin1String("description"))
        return m.description;
    if (field == QLatin1String("duration"))
        return m.duration;
    if (field == QLatin1String("extension"))
        return m.containerExtension;
    if (field == QLatin1String("categoryId"))
        return m.categoryId ? QString::number(*m.categoryId) : QStringLiteral("<none>");
    if (field == QLatin1String("categoryName"))
        return m.categoryName.value_or(QStringLiteral("<none>"));
    if (field == QLatin1String("rating"))
        return m.rating;
    if (field == QLatin1String("year"))
        return m.year;
    if (field == QLatin1String("genre"))
        return m.genre;
    if (field == QLatin1String("cast"))
        return m.cast;
    if (field == QLatin1String("director"))
        return m.director;
    // A misspelt field name in a row stops the whole test program here. qFatal does not return, so
    // no value has to be made up for the caller.
    qFatal("unknown field");
}

// The document ends with this function, so the returned model must not point into the parsed JSON.
MovieModel modelOf(const QByteArray &json)
{
    const JsonDocument doc = JsonDocument::parse(json);
    return MovieModel::fromJson(doc.root(), kCurrentYear);
}

// `count` list items that make cutting the list between items hard: nested objects that open
// like an item, "},{" inside strings, items that begin with other keys, blanks and line breaks
// between items, non-items, and optionally one item far longer than the rest.
QByteArray awkwardList(int count, int longItemBytes, bool oddFirstItem = false)
{
    // A byte order mark, a blank and a line break come before the bracket, so the list does not
    // begin at the first byte.
    QByteArray body = "\xEF\xBB\xBF \n[ ";
    // This item opens with num, while the items below open with stream_id or name. Whatever is
    // learned from how the first item opens therefore does not help to find the next ones.
    if (oddFirstItem)
        body += "{\"num\":0,\"stream_id\":99999,\"name\":\"First\"},";
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        // The first item gets no separator. Items 5, 10, 15 and so on follow a blank, a comma and
        // a tab; the others follow a comma, a line break and two blanks.
        if (i)
            body += i % 5 ? ",\n  " : " ,\t";
        // These stand in front of items 5, 16, 27 and so on. The last one is an object that opens
        // just like an item but lies one level too deep, inside an array.
        if (i % 11 == 5)
            body += "\"not a movie\", 42, null, [ {\"stream_id\":9} ], ";
        // The escaped quotes reach the JSON as backslash and quote, so the braces and brackets
        // after them are still inside the plot string. Cutting at a brace, comma, brace without
        // keeping track of strings would split the item here.
        QByteArray plot = "Plot " + n + " },{ \\\"stream_id\\\":7 }, {\\\"name\\\" [ ] } , {";
        // Only the middle item grows: with 300 items and 9000 bytes it is item 150, which alone is
        // more than twice a slice of 4096 bytes.
        if (longItemBytes && i == count / 2)
            plot += QByteArray(longItemBytes, 'x');
        // Every fourth item has its genre as a list of objects. Between those two objects stands
        // the same text that separates two tightly written items, followed by a stream_id key, so
        // only the nesting depth tells them apart.
        const QByteArray genre =
            i % 4 == 0 ? "[{\"name\":\"Drama\"},{\"stream_id\":" + n + ",\"name\":\"War\"}]" : "\"Drama, War\"";
        // The name, with its braces inside the string, is the exact text that later rows replace
        // to break one chosen item; keep the two in step. Every third extension is written with
        // blanks, a dot and capitals.
        const QByteArray fields = "\"name\":\"Film " + n + " },{\",\"rating\":\"" + QByteArray::number(i % 10)
                                  + "/10\",\"genre\":" + genre + ",\"plot\":\"" + plot
                                  + "\",\"stream_icon\":\"http://img.example/p/" + QByteArray::number(i % 3) + "/" + n
                                  + ".jpg\",\"container_extension\":\"" + (i % 3 ? "mkv" : " .TS ") + "\"";
        // Ids are i + 1, except that items 1, 98, 195 and so on get 0.
        const QByteArray id = QByteArray::number(i % 97 == 1 ? 0 : i + 1);
        // Items 3, 10, 17 and so on put the id last and so open with name.
        if (i % 7 == 3)
            body += "{" + fields + ",\"stream_id\":" + id + "}";
        else
            body += "{\"stream_id\":" + id + "," + fields + "}";
    }
    return body + "\n]\n";
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared.
// Where a slot has a partner ending in _data, the partner fills the table first and the slot then
// runs once for each row.
class TestMovieModel : public QObject {
    Q_OBJECT

private slots:
    void fields_data();
    void fields();
    void yearScanner_data();
    void yearScanner();
    void ratingText_data();
    void ratingText();
    void trimAndCategoryName_data();
    void trimAndCategoryName();
    void detailFromVodInfo();
    void entityCarriesStreamUrl();
    void listReplyReadInSlices_data();
    void listReplyReadInSlices();
    void listGenresAgreeWithOneByOne();
};

void TestMovieModel::fields_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    // The JSON stays a byte array, as it would arrive from the network. Characters outside ASCII
    // are written as JSON escapes, so the parser decodes them and the source encoding plays no
    // part.
    auto row = [](const char *name, const char *json, const char *field, const QString &expected) {
        QTest::newRow(name) << QByteArray(json) << QString::fromLatin1(field) << expected;
    };

    // Sources: top, info (or movie_data), movie data.
    row("list item: title from top", R"({"name":"Heat","stream_icon":"http://i/p.jpg"})", "title", "Heat");
    row("list item: poster from top", R"({"name":"Heat","stream_icon":"http://i/p.jpg"})", "poster", "http://i/p.jpg");
    row("detail: title from info", R"({"info":{"name":"Heat","movie_image":"http://i/m.jpg"}})", "title", "Heat");
    row("detail: poster from info", R"({"info":{"name":"Heat","movie_image":"http://i/m.jpg"}})", "poster",
        "http://i/m.jpg");
    // An info key that holds an empty list still counts as info. The title looks at the top and at
    // info, finds nothing and gives the fallback, although movie_data has a name. Compare the row
    // without info, where movie_data takes its place. The director is also looked up in movie_data
    // itself, so the next row still finds Mann.
    row("info as empty list: no fallback to movie_data",
        R"({"info":[],"movie_data":{"name":"Other","year":"2001","director":"Mann"}})", "title", "Untitled Movie");
    row("info as empty list: movie data still read",
        R"({"info":[],"movie_data":{"name":"Other","year":"2001","director":"Mann"}})", "director", "Mann");
    row("info as empty list: movie data year read", R"({"info":[],"movie_data":{"year":"2001"}})", "year", "2001");
    row("no info: movie_data stands in for it", R"({"movie_data":{"name":"Heat","cast":"Pacino"}})", "cast", "Pacino");
    // Null, empty and the word null are three different cases. A JSON null counts as absent and
    // the search goes on; an empty text is a value and ends it; the text null is replaced by the
    // fallback.
    row("title null falls through to info title", R"({"name":null,"info":{"title":"T"}})", "title", "T");
    row("title empty text is kept", R"({"name":"","info":{"title":"T"}})", "title", "");
    row("title text null gives the fallback", R"({"name":"null"})", "title", "Untitled Movie");
    row("stream id as text", R"({"stream_id":"42"})", "id", "42");
    // The fraction is cut off, not rounded: 42.9 gives 42.
    row("stream id as real", R"({"stream_id":42.9})", "id", "42");
    // The value does not fit in 32 bits, so an id squeezed through an int on the way would show up
    // here.
    row("stream id beyond 2^31", R"({"stream_id":5000000000})", "id", "5000000000");
    row("stream id from movie data", R"({"movie_data":{"stream_id":7}})", "id", "7");
    row("duration fallback", R"({})", "duration", "Unknown duration");
    row("extension from movie data", R"({"info":{},"movie_data":{"container_extension":"mkv"}})", "extension", "mkv");
    row("extension fallback", R"({})", "extension", "mp4");
    // Zero means no category, even when it is sent as text.
    row("category id 0 gives none", R"({"category_id":"0"})", "categoryId", "<none>");
    row("category id as text", R"({"category_id":"12"})", "categoryId", "12");
    // The cast in info wins over the one at the top, although its key is actors.
    row("cast from actors", R"({"info":{"actors":"A, B"},"cast":"C"})", "cast", "A, B");
    row("director from movie data last", R"({"movie_data":{"director":"M"},"info":{}})", "director", "M");
    row("first of duplicate keys wins", R"({"name":"First","name":"Second"})", "title", "First");

    // Category name.
    row("category name trimmed", R"({"category_name":"  Action "})", "categoryName", "Action");
    // Unusable names are passed over and do not end the search. After trimming, 12 is digits only,
    // so the category key is asked next. The same goes for N/A, null and unknown in the rows
    // below, in capitals or not.
    row("category name digits only skipped", R"({"category_name":" 12 ","category":" Drama "})", "categoryName",
        "Drama");
    row("category name N/A skipped", R"({"category_name":"n/A","category":"null"})", "categoryName", "<none>");
    row("category name unknown skipped", R"({"category_name":"UNKNOWN","info":{"category_name":"Kids"}})",
        "categoryName", "Kids");

    // Description.
    row("description: blank plot skipped", R"({"plot":"   ","info":{"plot":"A heist."}})", "description", "A heist.");
    row("description: NULL text gives the fallback", R"({"description":"NULL"})", "description",
        "No description available.");
    // Trimming reaches beyond ASCII: the byte order mark in front and the no-break space behind go
    // away with the plain blanks.
    row("description trimmed", "{\"plot\":\"\\ufeff Story \\u00a0\"}", "description", "Story");
    // For the description movie_data is asked before info. For the title it is the other way
    // round, as detailFromVodInfo shows, so the order of sources can't be shared between fields.
    row("description: movie_data before info", R"({"info":{"plot":"I"},"movie_data":{"plot":"M"}})", "description",
        "M");
    row("description: info movie_plot", R"({"info":{"movie_plot":"P"}})", "description", "P");
    row("description: info list is not read", R"({"info":[{"plot":"x"}]})", "description", "No description available.");

    // Year.
    row("year: title and releaseDate", R"j({"name":"Matrix (1999)","releaseDate":"2001-05-01"})j", "year",
        "2001 / 1999");
    // The upper limit is one year after the current one, here 2027. Dates are not parsed as such:
    // the scanner just picks four-digit years out of each text.
    row("year: 2099 dropped", R"({"year":"2099"})", "year", "");
    // A year must stand free of other digits, so 2001 at the start of 20010501 is not taken.
    row("year: eight digits are no year", R"({"year":"20010501"})", "year", "");
    row("year: next year kept", R"({"year":"2027"})", "year", "2027");
    row("year: two years ahead dropped", R"({"year":"2028"})", "year", "");
    row("year: number value", R"({"year":2004})", "year", "2004");
    // The years of all sources go into one set: 1999 is met twice and listed once, and 2003 from
    // info comes first because it is newer.
    row("year: each once, newest first", R"({"year":"1999","release_date":"1999-01-01","info":{"release":"2003"}})",
        "year", "2003 / 1999");
    // An underscore joins the digits to the word before them, whereas the brackets in Matrix
    // (1999) set them free.
    row("year: underscore is a word character", R"({"name":"clip_1999"})", "year", "");
    row("year: 1899 and 2040 outside", R"({"name":"1899 2040"})", "year", "");
    row("year: several in one text", R"({"year":"2010/2012, 2011"})", "year", "2012 / 2011 / 2010");
    row("year: text null ignored", R"({"year":"null","name":"X 2000"})", "year", "2000");

    // Rating.
    row("rating 8.27", R"({"rating":8.27})", "rating", "8.3");
    // The five-point value is doubled, 3.5 * 2 = 7, and a whole result is written without a
    // decimal.
    row("rating_5based 3.5", R"({"rating_5based":3.5})", "rating", "7");
    // A percentage is divided by ten: 85 gives 8.5.
    row("rating text 85%", R"({"rating":"85%"})", "rating", "8.5");
    row("rating 0 and 5based 0", R"({"rating":0,"rating_5based":0})", "rating", "");
    row("rating N/A kept", R"({"rating":"N/A"})", "rating", "N/A");
    // As a plain number 11 is beyond ten points, so no rating is worked out and the value is shown
    // as it came.
    row("rating 11 kept as text", R"({"rating":11})", "rating", "11");
    // 7.25 is exact in binary, so this row tells rounding half up, 7.3, from rounding half to
    // even, 7.2.
    row("rating 7.25 rounds half up", R"({"rating":"7.25"})", "rating", "7.3");
    row("rating 9.96 gives 10", R"({"rating":9.96})", "rating", "10");
    row("rating 6 without decimals", R"({"rating":"6"})", "rating", "6");
    // A plain 5 is read as five out of five and doubled, while the 6 in the row above stays 6.
    row("rating 5 doubles", R"({"rating":5})", "rating", "10");
    row("rating fraction 7/10", R"({"rating":"7/10"})", "rating", "7");
    // The fraction is scaled to ten points: 4.5 / 5 * 10 = 9. The blanks around the slash don't
    // matter.
    row("rating fraction 4.5/5", R"({"rating":"4.5 / 5"})", "rating", "9");
    row("rating fraction 12/10 not scaled", R"({"rating":"12/10"})", "rating", "12");
    // With 1000 below the line the text does not count as a fraction. The plain number 8 is then
    // found and used unscaled.
    row("rating fraction over 100 ignored", R"({"rating":"8/1000"})", "rating", "8");
    row("rating decimal comma", R"({"rating":"7,5"})", "rating", "7.5");
    row("rating percent word", R"({"rating":"72 Percent"})", "rating", "7.2");
    // The 0 is passed over. 90 is too large for ten points, but the text holds a percent sign, so
    // it becomes 9.
    row("rating percent rule on later number", R"({"rating":"score 0 of 90%x"})", "rating", "9");
    row("rating 0 skipped for 5based", R"({"rating":"0","rating_5based":"4"})", "rating", "8");
    // A rating in info is preferred to the one at the top, so 6 wins over 9.
    row("rating info before top", R"({"rating":9,"info":{"rating":6}})", "rating", "6");
    row("rating vote_average last", R"({"info":{"vote_average":"6.8"}})", "rating", "6.8");
    row("rating imdb before tmdb", R"({"tmdb_rating":3,"imdb_rating":"7.1"})", "rating", "7.1");
    // None of the three gives a number, so a second pass takes the first one worth showing as
    // text. 0.0 is passed over and the word none is trimmed; x is no longer reached.
    row("rating second pass takes the first text", R"({"rating":"0.0","imdb_rating":" none ","tmdb_rating":"x"})",
        "rating", "none");
    row("rating null text skipped", R"({"rating":"NULL","vote_average":"-"})", "rating", "-");
    row("rating 101 kept as text", R"({"rating":"101"})", "rating", "101");

    // Genre.
    row("genre: equal pieces differ by case", R"({"info":{"genre":"Drama, Action / drama"}})", "genre",
        "Drama, Action, drama");
    row("genre: info list of objects", R"({"info":{"genres":[{"name":"Drama"},{"name":"Comedy"}]}})", "genre",
        "Drama, Comedy");
    // A genre at the top that says the same as the category comes out empty.
    row("genre: repeats the category", R"({"genre":"Kids","category_name":"Kids"})", "genre", "");
    row("genre: differs from the category", R"({"genre":"Horror","category_name":"Kids"})", "genre", "Horror");
    // The category to compare with is looked up in movie_data as well, and letter case does not
    // matter.
    row("genre: category only in info is a hint too", R"({"genre":"Kids","info":{},"movie_data":{"category":"kids"}})",
        "genre", "");
    // The comparison goes piece by piece, so neither the order nor the kind of separator counts:
    // Action and Drama are both found in the category and nothing is left to show.
    row("genre: pieces all in the category", R"({"genre":"Action & Drama","category_name":"Drama | Action"})", "genre",
        "");
    row("genre: normalised whole text", R"({"genre":"Sci-Fi","category_name":"SCI FI"})", "genre", "");
    // One piece outside the category is enough to keep the genre, and it is then kept whole:
    // Action stays beside War although the category has it.
    row("genre: one piece outside the category", R"({"genre":"Action/War","category_name":"Action"})", "genre",
        "Action, War");
    row("genre: info genre unknown falls through", R"({"info":{"genre":"Unknown"},"genre":"Crime"})", "genre", "Crime");
    // The genre in info is exempt from the category check. The same two values at the top give an
    // empty text, as a row above shows.
    row("genre: info genre not checked against the category", R"({"info":{"genre":"Kids"},"category_name":"Kids"})",
        "genre", "Kids");
    row("genre: movie data before top", R"({"genre":"Top","info":[],"movie_data":{"genre":"Md"}})", "genre", "Md");
    row("genre: unknown and null pieces dropped", R"({"genre":"unknown; Thriller; NULL;; Thriller"})", "genre",
        "Thriller");
    row("genre: list of texts", R"({"genres":["Action","Drama, Action","unknown"]})", "genre", "Action, Drama");
    // The label of a single object is taken whole, slash included. The label of an object inside a
    // list is split, so Crime/Drama below gives two genres.
    row("genre: object label kept unsplit", R"({"genre":{"name":"Action / Adventure"}})", "genre",
        "Action / Adventure");
    // Without a label the values of the object are used instead, going down into the list it
    // holds.
    row("genre: object without label", R"({"genre":{"a":"War","b":["Drama"]}})", "genre", "War, Drama");
    row("genre: list item object without label", R"({"genres":[{"id":3,"x":"Family"}]})", "genre", "3, Family");
    row("genre: list item label split", R"({"genres":[{"label":"Crime/Drama"}]})", "genre", "Crime, Drama");
    // The word null is not accepted as a label, and the next label key of the same object is
    // tried.
    row("genre: null label is not none", R"({"genres":[{"name":"null","genre":"War"}]})", "genre", "War");
    // Both texts spell the same Arabic word, so the genre repeats the category. If normalising
    // dropped letters outside ASCII, there would be nothing left to compare.
    row("genre: Arabic kept in comparisons",
        "{\"genre\":\"\\u062f\\u0631\\u0627\\u0645\\u0627\","
        "\"category_name\":\"\\u062f\\u0631\\u0627\\u0645\\u0627\"}",
        "genre", "");
    // Kids is dropped because it equals the category, but that does not end the search: genres_str
    // still gives Western.
    row("genre: later candidate genres_str", R"({"genres_str":"Western","genre":"Kids","category":"Kids"})", "genre",
        "Western");
}

void TestMovieModel::fields()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QCOMPARE(fieldOf(modelOf(json), field), expected);
}

void TestMovieModel::yearScanner_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("brackets") << "Heat (1995)"
                              << "1995";
    QTest::newRow("hyphens") << "a-2001-b"
                             << "2001";
    QTest::newRow("letter before") << "x1999"
                                   << "";
    QTest::newRow("digit after") << "19999"
                                 << "";
    // In UTF-8 the accented letter is two bytes above 127, and these do not count as word
    // characters. An ASCII letter in the same place, as in x1999, blocks the match.
    QTest::newRow("non-ASCII letter is a boundary") << QString::fromUtf8("\u00e91999\u00e9") << "1999";
    QTest::newRow("first of run of years") << "1999 2000 1999"
                                           << "2000 / 1999";
    // The limit handed in is 2027, so 2039 and 2028 are dropped even though they have the form of
    // a year.
    QTest::newRow("beyond next year") << "2039 2027 2028"
                                      << "2027";
}

void TestMovieModel::yearScanner()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    MovieMetadata::YearSet years;
    // The scanner gets a view of these bytes, so they need a name that lives past the call.
    const QByteArray utf8 = text.toUtf8();
    years.collect(std::string_view(utf8.constData(), size_t(utf8.size())), kCurrentYear + 1);
    QCOMPARE(years.joined(), expected);

    // Beyond the current year only the limit decides.
    MovieMetadata::YearSet open;
    // The limit of 3000 would allow both, yet 2040 is not collected: the form of a year ends at
    // 2039 on its own.
    open.collect("2039 2040", 3000);
    QCOMPARE(open.joined(), QStringLiteral("2039"));
}

void TestMovieModel::ratingText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected"); // -1: none

    // The no-break space and the em space count as blanks around the slash, so this is 7 / 8 * 10
    // = 8.75.
    QTest::newRow("fraction with no-break spaces") << QString::fromUtf8("7\u00a0/\u20038") << 7.0 / 8 * 10;
    // Division by zero rules the first fraction out, and 1/2, which would give 5, is not tried.
    // The plain number 8 is used.
    QTest::newRow("first fraction match only") << "8/0 then 1/2" << 8.0;
    // From the 1 the match fails, because 1.5 is followed by a second dot and not by a slash.
    // Starting again at the 5 it finds 5.3/10.
    QTest::newRow("fraction after failed start") << "1.5.3/10" << 5.3;
    // The percentage is tried before the plain numbers: 80 gives 8, whereas the 5 alone would have
    // been doubled to 10.
    QTest::newRow("percent after fraction fails") << "5/0, 80 %" << 8.0;
    // A percentage of zero is no rating. The 4 is then small enough to be a plain number and is
    // doubled to 8.
    QTest::newRow("percent 0 falls to numbers") << "0% 4" << 8.0;
    // No number is followed by a percent mark here, but the word in the text is enough to divide
    // 55 by ten. Without it, in the next row, 55 gives nothing.
    QTest::newRow("percent text scales big numbers") << "percent: 55" << 5.5;
    QTest::newRow("no percent: big number dropped") << "55" << -1.0;
    // Zeros are passed over until a number above zero comes; 3 is then doubled to 6.
    QTest::newRow("number list") << "0, 0.0, 3" << 6.0;
    QTest::newRow("dot without digit") << "7." << 7.0;
    QTest::newRow("no digits") << "n/a" << -1.0;
    QTest::newRow("U+0085 is no regex space") << QString::fromUtf8("4\u0085/5") << 8.0;
    QTest::newRow("empty") << "" << -1.0;
}

void TestMovieModel::ratingText()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    const QByteArray utf8 = text.toUtf8();
    const std::optional<double> value =
        MovieMetadata::tenPointFromText(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (expected < 0) {
        QVERIFY(!value);
    } else {
        // QVERIFY leaves the slot when it fails, so the value below is read only when there is
        // one.
        QVERIFY(value);
        // QCOMPARE allows doubles a small relative difference, so the results need not match to
        // the last bit.
        QCOMPARE(*value, expected);
    }
}

void TestMovieModel::trimAndCategoryName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::addColumn<bool>("usable");
    QTest::newRow("plain") << " Action\t"
                           << "Action" << true;
    // The byte order mark, the next-line character U+0085 and the ideographic space U+3000 are all
    // trimmed.
    QTest::newRow("BOM and NEL") << QString::fromUtf8("\ufeff\u0085Kids\u3000") << "Kids" << true;
    QTest::newRow("only spaces") << QString::fromUtf8("\u2002 \u00a0") << "" << false;
    QTest::newRow("digits") << "0042"
                            << "0042" << false;
    // One letter is enough to make a name usable; digits alone, as in 0042, are not.
    QTest::newRow("digits and letter") << "4K"
                                       << "4K" << true;
    QTest::newRow("Null") << "Null"
                          << "Null" << false;
    QTest::newRow("N/A") << "N/A"
                         << "N/A" << false;
    // Only the ends are trimmed. The thin space in the middle stays.
    QTest::newRow("non-ASCII space inside kept")
        << QString::fromUtf8("a\u2009b") << QString::fromUtf8("a\u2009b") << true;
}

void TestMovieModel::trimAndCategoryName()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QFETCH(bool, usable);
    const QByteArray utf8 = text.toUtf8();
    // The result is a view, so utf8 must stay alive and unchanged until both checks below are
    // done.
    const std::string_view result = MovieMetadata::trimmed(std::string_view(utf8.constData(), size_t(utf8.size())));
    QCOMPARE(QString::fromUtf8(result.data(), qsizetype(result.size())), trimmed);
    QCOMPARE(MovieMetadata::isUsableCategoryName(result), usable);
}

void TestMovieModel::detailFromVodInfo()
{
    // A "get_vod_info" reply as servers send it: details in "info", ids in "movie_data".
    const MovieModel m = modelOf(R"j({
        "info": {"name":"Heat","movie_image":"http://img/heat.jpg","plot":" A heist. ","cast":"Al Pacino",
                 "director":"Michael Mann","genre":"Crime, Drama","releasedate":"1995-12-15",
                 "duration":"02:50:00","rating":"8.3","category_id":"4"},
        "movie_data": {"stream_id":311,"name":"Heat (1995)","container_extension":"MKV","category_id":"9"}
    })j");
    QCOMPARE(m.streamId, 311);
    QCOMPARE(m.title, QStringLiteral("Heat"));
    QCOMPARE(m.poster, QStringLiteral("http://img/heat.jpg"));
    QCOMPARE(m.description, QStringLiteral("A heist."));
    QCOMPARE(m.duration, QStringLiteral("02:50:00"));
    // The model keeps the capitals of the server. They are lowered later, when the stream URL is
    // built.
    QCOMPARE(m.containerExtension, QStringLiteral("MKV"));
    // info says 4 and movie_data says 9: info wins.
    QCOMPARE(m.categoryId, std::optional<qint64>(4));
    QCOMPARE(m.categoryName, std::nullopt);
    QCOMPARE(m.rating, QStringLiteral("8.3"));
    QCOMPARE(m.year, QStringLiteral("1995"));
    QCOMPARE(m.genre, QStringLiteral("Crime, Drama"));
    QCOMPARE(m.cast, QStringLiteral("Al Pacino"));
    QCOMPARE(m.director, QStringLiteral("Michael Mann"));
}

void TestMovieModel::entityCarriesStreamUrl()
{
    const MovieModel m = modelOf(R"({"stream_id":42,"name":"X","container_extension":".MKV","rating":7})");
    const MovieItem item = m.toEntity(
        AuthCredentials{QStringLiteral("http://host:8080/iptv/"), QStringLiteral("user"), QStringLiteral("p w")});
    QCOMPARE(item.id, 42);
    // The slash at the end of the base URL is not doubled, its iptv folder is kept, the blank in
    // the password is escaped as %20, and .MKV loses its dot and its capitals.
    QCOMPARE(item.streamUrl, QStringLiteral("http://host:8080/iptv/movie/user/p%20w/42.mkv"));
    QCOMPARE(item.rating, std::optional<QString>(QStringLiteral("7")));
    // A film without a year gets an empty text in the entity and not an absent value. The genre
    // below is present in the same way.
    QCOMPARE(item.year, std::optional<QString>(QString()));
    QVERIFY(item.genre.has_value());
}

// A long list reply read slice by slice gives exactly the entities of the whole parse, or
// nothing when it cannot be read that way (the caller then parses it whole).
void TestMovieModel::listReplyReadInSlices_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("sliceBytes");
    QTest::addColumn<bool>("sliced");
    QTest::addColumn<int>("threads");
    const QByteArray list = awkwardList(3000, 0);
    QTest::newRow("awkward cuts, small slices") << list << 4096 << true << 0;
    QTest::newRow("awkward cuts, default slices")
        << awkwardList(6000, 0) << int(MovieModel::kReplySliceBytes) << true << 0;
    QTest::newRow("first item unlike the rest") << awkwardList(3000, 0, true) << 4096 << true << 0;
    QTest::newRow("slices of about one item") << awkwardList(200, 0) << 1000 << true << 0;
    QTest::newRow("empty list") << QByteArray(" [ ] ") << 4096 << true << 0;
    // An item that spans slices makes the whole read give up, not just that item.
    QTest::newRow("an item larger than a slice") << awkwardList(300, 9000) << 4096 << false << 0;
    // The last 30 bytes take away the closing bracket and the end of item 2999, back into its
    // container_extension key.
    QTest::newRow("cut short") << list.left(list.size() - 30) << 4096 << false << 0;
    QTest::newRow("more text after the list") << list + "[1]" << 4096 << false << 0;
    // The name becomes a string followed by a stray number, which is no JSON. replace changes its
    // object in place, so it works on a copy and leaves the shared list as it is for the other
    // rows.
    QTest::newRow("a broken item") << QByteArray(list).replace("\"Film 1500 },{\"", "\"Film\" 1500") << 4096 << false
                                   << 0;
    QTest::newRow("an object") << QByteArray("{\"user_info\":{\"auth\":0}}") << 4096 << false << 0;
    // Slices shared out to threads, and the same on this thread alone.
    QTest::newRow("one thread") << list << 4096 << true << 1;
    QTest::newRow("four threads") << list << 4096 << true << 4;
    QTest::newRow("four threads, slices of about one item") << awkwardList(200, 0) << 1000 << true << 4;
    QTest::newRow("four threads, first item unlike the rest") << awkwardList(3000, 0, true) << 4096 << true << 4;
    QTest::newRow("four threads, a broken item")
        << QByteArray(list).replace("\"Film 1500 },{\"", "\"Film\" 1500") << 4096 << false << 4;
    // The error sits in the last item, so whatever was read from the slices before it has to be
    // given up as well.
    QTest::newRow("four threads, a broken last item")
        << QByteArray(list).replace("\"Film 2999 },{\"", "\"Film\" 2999") << 4096 << false << 4;
    QTest::newRow("four threads, cut short") << list.left(list.size() - 30) << 4096 << false << 4;
}

void TestMovieModel::listReplyReadInSlices()
{
    QFETCH(QByteArray, body);
    QFETCH(int, sliceBytes);
    QFETCH(bool, sliced);
    QFETCH(int, threads);
    const StreamUrlPrefix prefix = StreamUrlPrefix::movie(
        AuthCredentials{QStringLiteral("http://host:8080/iptv/"), QStringLiteral("user"), QStringLiteral("p w")});
    // Kept to show that the read leaves the body as it was: after a refusal the caller still needs
    // it for the whole parse.
    const QByteArray before = body;
    const std::optional<QList<MovieItem>> movies =
        MovieModel::itemsFromListReply(body, kCurrentYear, prefix, size_t(sliceBytes), threads);
    QCOMPARE(body, before);
    QCOMPARE(movies.has_value(), sliced);
    if (!sliced)
        return;
    // The whole parse gets the text without the three bytes of the mark, while the slice reader
    // had to cope with them itself.
    const QByteArray plain = body.startsWith("\xEF\xBB\xBF") ? body.mid(3) : body;
    const JsonDocument whole = JsonDocument::parse(plain);
    // The error check can be left out because rows that get this far hold a valid list. The array
    // refers into whole, which must therefore outlive it.
    const QList<MovieItem> expected =
        MovieModel::itemsFromJson(whole.root().get_array().value_unsafe(), kCurrentYear, prefix);
    // Equal sizes are needed before the loop, which uses one index for both lists.
    QCOMPARE(movies->size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(TestSupport::movieEntityText(movies->at(i)), TestSupport::movieEntityText(expected.at(i)));
}

// A list shares the genre rule's work between titles with equal genre and category values: every
// title still gets what the rule gives it alone, whatever mix of values the list holds.
void TestMovieModel::listGenresAgreeWithOneByOne()
{
    // Several values are near twins, so that a shared result keyed too loosely would be caught.
    // The two Drama and War lists differ only in their ids. The lists with a zero character would
    // both give A, zero, zero, B if their texts were joined with a zero byte.
    const QList<QByteArray> genres = {
        "\"Drama, War\"",
        "\"Kids\"",
        "\"Action & Drama\"",
        "[{\"id\":1,\"name\":\"Drama\"},{\"id\":2,\"name\":\"War\"}]",
        "[{\"id\":3,\"name\":\"Drama\"},{\"id\":4,\"name\":\"War\"}]",
        "[{\"name\":\"Kids\"}]",
        "[{\"name\":\"  \",\"x\":\"Family\"}]",
        "[{\"name\":null,\"genre\":\"Horror\"}]",
        "[{\"name\":\"null\",\"genre\":\"War\"}]",
        "[{\"name\":7}]",
        "[\"Crime\",{\"label\":\"Crime/Drama\"}]",
        "[\"A\\u0000\",\"B\"]",
        "[\"A\",\"\\u0000B\"]",
        "{\"name\":\"Action / Adventure\"}",
        "\"unknown\"",
        "null",
        "[]",
    };
    const QList<QByteArray> categories = {
        "",
        ",\"category_name\":\"Kids\"",
        ",\"category_name\":\"Drama\"",
        ",\"category_name\":\"Drama | Action\"",
        ",\"category\":\"War\",\"category_name\":\"VOD 3\"",
        ",\"category_name\":5",
        ",\"category_name\":\"Drama\",\"info\":{\"genre\":\"Info\"}",
    };
    QByteArray body = "[";
    int id = 0;
    // The second round repeats each pair of genre and category, so its titles meet values that the
    // list has already worked out.
    for (int round = 0; round < 2; ++round) {
        for (const QByteArray &category : categories) {
            for (const QByteArray &genre : genres) {
                // id is 0 only before the first item; the second item of each pair brings its own
                // comma.
                if (id)
                    body += ',';
                body += "{\"stream_id\":" + QByteArray::number(++id) + ",\"genre\":" + genre + category + "}";
                // The same value under genres, next to a plain genre, brings a second candidate
                // into play. In all this makes 17 genres * 7 categories * 2 items * 2 rounds = 476
                // titles.
                body += ",{\"stream_id\":" + QByteArray::number(++id) + ",\"genres\":" + genre + ",\"genre\":\"Kids\""
                        + category + "}";
            }
        }
    }
    body += "]";
    const StreamUrlPrefix prefix = StreamUrlPrefix::movie(
        AuthCredentials{QStringLiteral("http://host:8080"), QStringLiteral("user"), QStringLiteral("pass")});
    const JsonDocument document = JsonDocument::parse(body);
    const simdjson::dom::array items = document.root().get_array().value_unsafe();
    const QList<MovieItem> movies = MovieModel::itemsFromJson(items, kCurrentYear, prefix);
    QCOMPARE(movies.size(), id);
    qsizetype i = 0;
    for (const JsonValue item : items) {
        // Built from its own item alone, without the list, this is the result that the shared work
        // must match.
        const MovieItem alone = MovieModel::fromJson(item, kCurrentYear).toEntity(prefix);
        QCOMPARE(TestSupport::movieEntityText(movies.at(i)), TestSupport::movieEntityText(alone));
        ++i;
    }
}

// Runs the tests with a core application, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMovieModel)
#include "tst_movie_model.moc"
