// The byte search against std::string_view::find: needles of every length at every place against
// the sixteen-byte blocks (first block, block edges, the tail the blocks leave, the very end),
// first and last bytes that match without the middle, and searches starting past a hit.

#include "platform/text/byte_search.h"

#include <QtTest>

#include <string>
#include <string_view>

class TestByteSearch : public QObject {
    Q_OBJECT

private slots:
    void findsWhatAPlainSearchFinds_data()
    {
        QTest::addColumn<QByteArray>("haystack");
        QTest::addColumn<QByteArray>("needle");
        QTest::addColumn<qsizetype>("from");
        const QByteArray text("the matrix reloaded\nstar wars\nthe last night in the city of lights\nzorro");
        QTest::newRow("empty needle") << text << QByteArray() << qsizetype(5);
        QTest::newRow("empty haystack") << QByteArray() << QByteArray("a") << qsizetype(0);
        QTest::newRow("one byte") << text << QByteArray("z") << qsizetype(0);
        QTest::newRow("two bytes") << text << QByteArray("ar") << qsizetype(0);
        QTest::newRow("two bytes after a hit") << text << QByteArray("ar") << qsizetype(25);
        QTest::newRow("at the start") << text << QByteArray("the m") << qsizetype(0);
        QTest::newRow("at the very end") << text << QByteArray("zorro") << qsizetype(0);
        QTest::newRow("in the tail only") << text << QByteArray("orro") << qsizetype(60);
        QTest::newRow("first and last match, middle differs") << QByteArray("txxh_txxh_tyyh") << QByteArray("tyyh")
                                                              << qsizetype(0);
        QTest::newRow("longer than the haystack") << QByteArray("abc") << QByteArray("abcd") << qsizetype(0);
        QTest::newRow("absent") << text << QByteArray("qqqq") << qsizetype(0);
        QTest::newRow("multi-byte letters") << QByteArray("un été à paris, l'été") << QByteArray("été")
                                            << qsizetype(8);
        QTest::newRow("from the end") << text << QByteArray("o") << qsizetype(text.size());
    }
    void findsWhatAPlainSearchFinds()
    {
        QFETCH(QByteArray, haystack);
        QFETCH(QByteArray, needle);
        QFETCH(qsizetype, from);
        const std::string_view plain(haystack.constData(), size_t(haystack.size()));
        const size_t expected = plain.find(std::string_view(needle.constData(), size_t(needle.size())), size_t(from));
        const qsizetype want = expected == std::string_view::npos ? -1 : qsizetype(expected);
        QCOMPARE(findBytes(haystack, from, needle), want);
    }

    // Every needle length from 1 to 40 placed at every offset of a 100-byte haystack of one
    // repeated byte (the first and last needle bytes match everywhere before it).
    void everyLengthAtEveryOffset()
    {
        for (int length = 1; length <= 40; ++length) {
            for (int offset = 0; offset + length <= 100; ++offset) {
                std::string hay(100, 'a');
                std::string needle(size_t(length), 'a');
                needle.back() = 'b';
                hay.replace(size_t(offset), size_t(length), needle);
                const qsizetype found =
                    findBytes(QByteArrayView(hay.data(), qsizetype(hay.size())), 0,
                              QByteArrayView(needle.data(), qsizetype(needle.size())));
                if (found != qsizetype(hay.find(needle)))
                    QFAIL(qPrintable(QStringLiteral("length %1 at %2: found %3").arg(length).arg(offset).arg(found)));
            }
        }
    }
};

QTEST_MAIN(TestByteSearch)
#include "tst_byte_search.moc"
