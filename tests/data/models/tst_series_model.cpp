/*
 * Checks that converting a whole list of series to entities gives the same values as converting
 * each alone, and that the list form shares texts that repeat. modelsOf turns a JSON array into
 * models; the first test then sets each entity from toEntities beside the one from the model's own
 * toEntity. The second looks at the shared storage itself, which equal values alone would not
 * prove.
 */
#include "data/models/series_model.h"
#include "platform/json/json_document.h"

#include <QTest>

namespace {

// The models outlive the parsed document, so they must not point into it.
QList<SeriesModel> modelsOf(const QByteArray &json)
{
    const JsonDocument document = JsonDocument::parse(json);
    simdjson::dom::array items;
    // A row that is no list is a mistake in the test data, so the program stops instead of
    // comparing two empty lists.
    if (document.root().get_array().get(items) != simdjson::SUCCESS)
        qFatal("not a list");
    QList<SeriesModel> models;
    for (const JsonValue item : items)
        models.append(SeriesModel::fromJson(item));
    return models;
}

// A failed QCOMPARE leaves only this helper, so the loop of the caller goes on to the next entity.
// toOptional keeps an absent text apart from an empty one.
void compareEntities(const SeriesItem &a, const SeriesItem &b)
{
    QCOMPARE(a.id, b.id);
    QCOMPARE(a.title.toString(), b.title.toString());
    QCOMPARE(a.poster.toString(), b.poster.toString());
    QCOMPARE(a.plot.toString(), b.plot.toString());
    QCOMPARE(a.categoryId, b.categoryId);
    QCOMPARE(a.categoryName.toOptional(), b.categoryName.toOptional());
    QCOMPARE(a.rating.toOptional(), b.rating.toOptional());
    QCOMPARE(a.year.toOptional(), b.year.toOptional());
    QCOMPARE(a.genre.toOptional(), b.genre.toOptional());
}

} // namespace

class TestSeriesModel : public QObject {
    Q_OBJECT

private slots:
    void listEntitiesAgreeWithOneByOne_data();
    void listEntitiesAgreeWithOneByOne();
    void listSharesRepeatedTexts();
};

void TestSeriesModel::listEntitiesAgreeWithOneByOne_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("full") << QByteArray(R"([{"series_id":7,"name":"Harbor","cover":"http://img.example/a/b/7.jpg",
        "plot":"Two towns.","category_id":"3","category_name":"Drama","rating":"7.5","year":"2019",
        "genre":"Drama, Crime"}])");
    QTest::newRow("stand-ins and blanks") << QByteArray(R"([{"series_id":"8"},{"series_id":9,"name":"",
        "cover":"","plot":null,"rating":"","genre":""}])");
    // The last slash is missing, comes first or comes last, so either the folder or the file name
    // is empty.
    QTest::newRow("poster without a folder") << QByteArray(R"([{"series_id":1,"cover":"poster.png"},
        {"series_id":2,"cover":"/poster.png"},{"series_id":3,"cover":"http://img.example/"}])");
    QTest::newRow("non-ASCII") << QByteArray(R"([{"series_id":4,"name":"\u00c9t\u00e9 \u0627\u0644\u0628\u062d\u0631",
        "cover":"http://img.example/\u00e9/x.jpg","plot":"\u00e9t\u00e9","category":"S\u00e9ries"}])");
}

void TestSeriesModel::listEntitiesAgreeWithOneByOne()
{
    QFETCH(QByteArray, json);
    const QList<SeriesModel> models = modelsOf(json);
    const QList<SeriesItem> list = SeriesModel::toEntities(models);
    QCOMPARE(list.size(), models.size());
    for (qsizetype i = 0; i < models.size(); ++i)
        compareEntities(list[i], models[i].toEntity());
}

void TestSeriesModel::listSharesRepeatedTexts()
{
    const QList<SeriesItem> list = SeriesModel::toEntities(modelsOf(R"([
        {"series_id":1,"name":"A","cover":"http://img.example/p/1.jpg","category_name":"Drama","rating":"7","year":"2020","genre":"Crime"},
        {"series_id":2,"name":"B","cover":"http://img.example/p/2.jpg","category_name":"Drama","rating":"7","year":"2020","genre":"Crime"}])"));
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[1].poster.toString(), QStringLiteral("http://img.example/p/2.jpg"));
    QCOMPARE(list[0].plot.toString(), QStringLiteral("No description available."));
    QVERIFY(list[0].plot.isSharedWith(list[1].plot));
    QVERIFY(!list[0].title.isSharedWith(list[1].title));
    // Present texts stay present when shared, and compare equal to their values.
    QCOMPARE(list[1].categoryName, QStringLiteral("Drama"));
    QCOMPARE(list[1].genre, QStringLiteral("Crime"));
    QCOMPARE(list[0].rating, list[1].rating);
    QCOMPARE(list[0].year, list[1].year);
}

QTEST_GUILESS_MAIN(TestSeriesModel)
#include "tst_series_model.moc"
