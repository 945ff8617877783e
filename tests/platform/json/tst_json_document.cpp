#include "platform/json/json_document.h"
#include "platform/json/json_writer.h"

#include <QCoro/QCoroTask>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <string>
#include <vector>

class TstJsonDocument : public QObject {
    Q_OBJECT

private slots:
    void memberOrderIsKept()
    {
        const JsonDocument doc = JsonDocument::parse("{\"zeta\":1,\"alpha\":2,\"mid\":3,\"beta\":4}");
        QStringList keys;
        for (const auto field : simdjson::dom::object(doc.root().get_object().value())) {
            keys << jsonToQString(field.key);
        }
        QCOMPARE(keys, (QStringList{"zeta", "alpha", "mid", "beta"}));
    }

    void numberKinds_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("valueText");
        using T = simdjson::dom::element_type;
        QTest::newRow("integer") << QByteArray("7") << int(T::INT64) << "7";
        QTest::newRow("real with zero fraction") << QByteArray("7.0") << int(T::DOUBLE) << "7.0";
        QTest::newRow("real") << QByteArray("2.5") << int(T::DOUBLE) << "2.5";
        QTest::newRow("negative") << QByteArray("-12") << int(T::INT64) << "-12";
        QTest::newRow("beyond int64") << QByteArray("18446744073709551615") << int(T::UINT64) << "18446744073709551615";
        QTest::newRow("id beyond 2^31") << QByteArray("4294967296") << int(T::INT64) << "4294967296";
        QTest::newRow("exponent is real") << QByteArray("1e3") << int(T::DOUBLE) << "1000.0";
        QTest::newRow("tiny real") << QByteArray("1.5e-7") << int(T::DOUBLE) << "1.5e-7";
        QTest::newRow("huge real") << QByteArray("1e21") << int(T::DOUBLE) << "1e+21";
        QTest::newRow("string") << QByteArray("\"caf\\u00e9 7\"") << int(T::STRING) << "café 7";
        QTest::newRow("true") << QByteArray("true") << int(T::BOOL) << "true";
        QTest::newRow("null") << QByteArray("null") << int(T::NULL_VALUE) << "null";
        QTest::newRow("array") << QByteArray("[1, 2.0, \"a\"]") << int(T::ARRAY) << "[1,2.0,\"a\"]";
    }

    // Top-level scalars parse like any other value.
    void numberKinds()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, type);
        QFETCH(QString, valueText);
        const JsonDocument doc = JsonDocument::parse(text);
        QCOMPARE(int(doc.root().type()), type);
        QCOMPARE(jsonValueText(doc.root()), valueText);
    }

    void invalidTextThrows_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blank") << QByteArray("   ");
        QTest::newRow("truncated") << QByteArray("{\"a\":[1,2");
        QTest::newRow("html") << QByteArray("<html></html>");
        QTest::newRow("trailing garbage") << QByteArray("{} x");
        QTest::newRow("bad utf8") << QByteArray("\"\xC3\x28\"");
    }

    void invalidTextThrows()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(JsonParseException, JsonDocument::parse(text));
        // Padded past the worker threshold too, so both paths report the failure.
        for (const QByteArray &input : {text, text + QByteArray(JsonDocument::kWorkerThreshold, ' ')}) {
            auto probe = [](QByteArray bytes) -> QCoro::Task<QString> {
                try {
                    co_await JsonDocument::parseAsync(std::move(bytes));
                    co_return QStringLiteral("parsed");
                } catch (const JsonParseException &) {
                    co_return QStringLiteral("JsonParseException");
                }
            };
            QCOMPARE(QCoro::waitFor(probe(input)), QStringLiteral("JsonParseException"));
        }
    }

    // Values read from the root stay valid after the parsing call and across copies.
    void documentOwnsItsStrings()
    {
        JsonDocument copy;
        {
            QByteArray text("{\"name\":\"Ärger \\\"quoted\\\"\"}");
            const JsonDocument doc = JsonDocument::parse(text);
            text.fill('x');
            copy = doc;
        }
        std::string_view name = copy.root()["name"].get_string().value();
        QCOMPARE(jsonToQString(name), QStringLiteral("Ärger \"quoted\""));
    }

    // Parsers are reused by later documents: documents alive at once each keep their own
    // values, whether the earlier one is freed before, after or on another thread, and after
    // a text too large for a kept parser.
    void reusedParsersKeepEachDocumentsValues()
    {
        const auto list = [](int count, const char *word) {
            QByteArray text = "[";
            for (int i = 0; i < count; ++i)
                text += (i ? ",\"" : "\"") + QByteArray(word) + QByteArray::number(i) + '"';
            return text + ']';
        };
        const auto last = [](const JsonDocument &doc) {
            const auto items = doc.root().get_array().value();
            return jsonToQString(items.at(items.size() - 1).get_string().value());
        };
        {
            const JsonDocument first = JsonDocument::parse(list(10, "a"));
            const JsonDocument second = JsonDocument::parse(list(20, "b"));
            QCOMPARE(last(first), QStringLiteral("a9"));
            QCOMPARE(last(second), QStringLiteral("b19"));
        }
        JsonDocument kept = JsonDocument::parse(list(5, "c"));
        {
            // Larger than a kept parser: freed when its document goes.
            const int count = int(JsonDocument::kKeptParserCapacity / 8) + 10;
            const JsonDocument large = JsonDocument::parse(list(count, "d"));
            QCOMPARE(last(large), QStringLiteral("d%1").arg(count - 1));
        }
        QCOMPARE(last(kept), QStringLiteral("c4"));
        QThread *freeing = QThread::create([doc = std::move(kept)]() mutable { doc = JsonDocument(); });
        freeing->start();
        QVERIFY(freeing->wait(10000));
        delete freeing;
        for (int round = 0; round < 3; ++round) {
            const JsonDocument doc = JsonDocument::parse(list(3 + round, "e"));
            QCOMPARE(last(doc), QStringLiteral("e%1").arg(2 + round));
        }
    }

    // In place: the text is unchanged afterwards, a shared text is not written through, and a
    // failure is reported as by parse.
    void parseInPlace()
    {
        QByteArray text("{\"name\":\"caf\\u00e9\",\"n\":[1,2]}");
        const QByteArray before = text;
        QByteArray shared = text;
        const JsonDocument doc = JsonDocument::parseInPlace(text);
        QCOMPARE(text, before);
        QCOMPARE(shared, before);
        QCOMPARE(jsonToQString(doc.root()["name"].get_string().value()), QStringLiteral("café"));
        QCOMPARE(doc.root()["n"].get_array().value().size(), size_t(2));

        QByteArray unshared("[1,2,3]");
        const JsonDocument own = JsonDocument::parseInPlace(unshared);
        unshared.fill('x');
        QCOMPARE(own.root().get_array().value().size(), size_t(3));

        QByteArray broken("{\"a\":");
        QVERIFY_THROWS_EXCEPTION(JsonParseException, JsonDocument::parseInPlace(broken));
        QByteArray empty;
        QVERIFY_THROWS_EXCEPTION(JsonParseException, JsonDocument::parseInPlace(empty));
    }

    // A small text is parsed inline: the coroutine is already done when parseAsync returns.
    void smallTextParsedInline()
    {
        auto task = JsonDocument::parseAsync(QByteArray("[1,2,3]"));
        QVERIFY(task.isReady());
        QCOMPARE(QCoro::waitFor(task).root().get_array().value().size(), size_t(3));
    }

    // The size that decides is the declared one when there is one.
    void declaredLengthDecidesWorker()
    {
        auto task = JsonDocument::parseAsync(QByteArray("[1]"), JsonDocument::kWorkerThreshold);
        QCOMPARE(QCoro::waitFor(task).root().get_array().value().size(), size_t(1));
    }

    // A 60 MB list is parsed on a worker while a timer on this thread keeps firing.
    void largeListOnWorkerThread()
    {
        QByteArray text;
        text.reserve(61 * 1024 * 1024);
        text += '[';
        qint64 count = 0;
        while (text.size() < 60 * 1024 * 1024) {
            if (count > 0) {
                text += ',';
            }
            text += "{\"stream_id\":" + QByteArray::number(count) + ",\"name\":\"Channel \\u00e9 "
                    + QByteArray::number(count) + "\",\"rating\":7.0,\"added\":\"1700000000\"}";
            ++count;
        }
        text += ']';

        int ticks = 0;
        QTimer timer;
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start();

        const Qt::HANDLE caller = QThread::currentThreadId();
        Qt::HANDLE resumedOn = nullptr;
        auto body = [&]() -> QCoro::Task<JsonDocument> {
            JsonDocument doc = co_await JsonDocument::parseAsync(std::move(text));
            resumedOn = QThread::currentThreadId();
            co_return doc;
        };
        auto task = body();
        QVERIFY(!task.isReady());
        const JsonDocument doc = QCoro::waitFor(task);
        timer.stop();

        QCOMPARE(resumedOn, caller);
        QVERIFY2(ticks > 0, "the caller's event loop was blocked while parsing");
        const auto list = doc.root().get_array().value();
        QCOMPARE(qint64(list.size()), count);
        auto last = list.at(size_t(count - 1)).value();
        QCOMPARE(last["stream_id"].get_int64().value(), int64_t(count - 1));
        QCOMPARE(last["rating"].type().value(), simdjson::dom::element_type::DOUBLE);
    }
};

QTEST_GUILESS_MAIN(TstJsonDocument)
#include "tst_json_document.moc"
