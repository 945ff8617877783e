#include "platform/json/json_document.h"
#include "platform/json/json_writer.h"

#include <QtTest>

#include <limits>

class TstJsonWriter : public QObject {
    Q_OBJECT

private slots:
    void recordInFieldOrder()
    {
        JsonWriter w;
        w.beginObject()
            .member(u"zeta", qint64(5000000000))
            .member(u"alpha", 7.0)
            .member(u"title", QStringLiteral("Le Film"))
            .member(u"fav", true)
            .key(u"none")
            .nullValue()
            .key(u"tags")
            .beginArray()
            .value(1)
            .value(2.5)
            .value(u"x")
            .endArray()
            .key(u"empty")
            .beginObject()
            .endObject()
            .member(u"literal", "text")
            .member(u"missing", std::optional<qint64>())
            .member(u"present", std::optional<QString>(QStringLiteral("p")))
            .endObject();
        QCOMPARE(w.toUtf8(), QByteArray("{\"zeta\":5000000000,\"alpha\":7.0,\"title\":\"Le Film\",\"fav\":true,"
                                        "\"none\":null,\"tags\":[1,2.5,\"x\"],\"empty\":{},\"literal\":\"text\","
                                        "\"missing\":null,\"present\":\"p\"}"));
    }

    void stringEscaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("quote and backslash") << QStringLiteral("a\"b\\c") << QByteArray("\"a\\\"b\\\\c\"");
        QTest::newRow("named controls") << QStringLiteral("\b\f\n\r\t") << QByteArray("\"\\b\\f\\n\\r\\t\"");
        QTest::newRow("other controls") << QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f)
                                        << QByteArray("\"\\u0001\\u001f\\u007f\"");
        QTest::newRow("nul") << QString(QChar(0)) << QByteArray("\"\\u0000\"");
        QTest::newRow("non-ascii as utf-8")
            << QStringLiteral("é€😀") << QByteArray("\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"");
        QTest::newRow("slash kept") << QStringLiteral("http://a/b") << QByteArray("\"http://a/b\"");
        QTest::newRow("empty") << QString() << QByteArray("\"\"");
    }

    // Every string reads back to itself through the parser.
    void stringEscaping()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, json);
        QCOMPARE(JsonWriter::quoted(text), json);
        const JsonDocument doc = JsonDocument::parse(json);
        QCOMPARE(jsonToQString(doc.root().get_string().value()), text);
    }

    void nonFiniteRealsBecomeNull()
    {
        JsonWriter w;
        w.beginArray()
            .value(std::numeric_limits<double>::quiet_NaN())
            .value(std::numeric_limits<double>::infinity())
            .endArray();
        QCOMPARE(w.toUtf8(), QByteArray("[null,null]"));
    }

    // A parsed value copied through the writer keeps member order and number kinds.
    void parsedValueRoundTrip()
    {
        const QByteArray text(
            "{\"b\":1,\"a\":[7.0,-3,18446744073709551615,\"\\u0007\"],\"c\":{\"x\":null,\"y\":false}}");
        JsonWriter w;
        w.value(JsonDocument::parse(text).root());
        QCOMPARE(
            w.toUtf8(),
            QByteArray("{\"b\":1,\"a\":[7.0,-3,18446744073709551615,\"\\u0007\"],\"c\":{\"x\":null,\"y\":false}}"));
    }
};

QTEST_GUILESS_MAIN(TstJsonWriter)
#include "tst_json_writer.moc"
