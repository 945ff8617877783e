#include "platform/json/json_document.h"
#include "platform/json/json_writer.h"

#include <QCoro/QCoroTask>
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
