// The folded search index against a plain scan of the same texts: which rows a needle finds,
// over rows of every length (empty ones, hits in neighbouring rows and far apart, a needle that
// would run over a row's end), and search results as rows of the searched list.

#include "presentation/controllers/library_search.h"
#include "presentation/utils/folded_text_index.h"

#include <QTest>

#include <vector>

namespace {

struct Row {
    QString title;
};

std::vector<qsizetype> plainRows(const QStringList &texts, const QString &needle)
{
    std::vector<qsizetype> out;
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (foldForSearch(texts.at(i)).contains(needle))
            out.push_back(i);
    return out;
}

// A long list where hits come in runs, alone and after long gaps.
QStringList spreadTexts()
{
    QStringList texts;
    for (int i = 0; i < 5000; ++i) {
        if (i % 1000 == 999 || (i >= 40 && i < 60) || i == 4999)
            texts.append(QStringLiteral("Star %1").arg(i));
        else if (i % 7 == 0)
            texts.append(QString());
        else
            texts.append(QStringLiteral("Movie %1").arg(i));
    }
    return texts;
}

} // namespace

class TestFoldedTextIndex : public QObject {
    Q_OBJECT
private slots:
    void findsTheRowsAPlainScanFinds_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("needle");
        const QStringList few{"The Matrix", "", "Matrix Reloaded", "Heat", "", "ÉTÉ indien", "x"};
        QTest::newRow("two hits apart") << few << "matrix";
        QTest::newRow("one letter, many rows") << few << "e";
        QTest::newRow("the last row") << few << "x";
        QTest::newRow("no row runs into the next") << QStringList{"ab", "cd"} << "bc";
        QTest::newRow("folded letters") << few << "été";
        QTest::newRow("nothing") << few << "qqqq";
        QTest::newRow("empty needle: every row") << few << "";
        QTest::newRow("runs and gaps") << spreadTexts() << "star";
        QTest::newRow("every row but the empty ones") << spreadTexts() << " ";
        QTest::newRow("one far row") << spreadTexts() << "star 4999";
    }
    void findsTheRowsAPlainScanFinds()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, needle);
        const FoldedTextIndex index = FoldedTextIndex::build(texts, [](const QString &t) { return t; });
        QCOMPARE(index.rowsContaining(needle), plainRows(texts, needle));
        std::vector<bool> hits;
        index.markRowsContaining(needle, hits);
        std::vector<qsizetype> marked;
        for (qsizetype i = 0; i < qsizetype(hits.size()); ++i)
            if (hits[size_t(i)])
                marked.push_back(i);
        QCOMPARE(marked, plainRows(texts, needle));
    }

    // Results name rows of the searched list: the titles are the list's own, in list order.
    void resultsAreRowsOfTheSearchedList()
    {
        SearchableList<Row> list;
        list.items = {{"Heat"}, {"The Matrix"}, {"Ronin"}, {"Matrix Reloaded"}};
        list.titles = FoldedTextIndex::build(list.items, [](const Row &r) { return r.title; });
        const TitleRows<Row> found = list.matchingTitles(foldForSearch(QStringLiteral("MATRIX")));
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0).title, QStringLiteral("The Matrix"));
        QCOMPARE(found.at(1).title, QStringLiteral("Matrix Reloaded"));
        QCOMPARE(found.sourceRow(1), 3);
        QCOMPARE(&found.at(1), &list.items.at(3));
        QCOMPARE(found.source().constData(), list.items.constData());
        QVERIFY(found.isSameAs(TitleRows<Row>(found)));
        QVERIFY(!found.isSameAs(list.matchingTitles(QStringLiteral("matrix"))));
        QCOMPARE(found.toList().size(), 2);
        const TitleRows<Row> whole(list.items);
        QVERIFY(whole.isWholeSource());
        QCOMPARE(whole.toList().constData(), list.items.constData());
    }
};

QTEST_MAIN(TestFoldedTextIndex)
#include "tst_folded_text_index.moc"
