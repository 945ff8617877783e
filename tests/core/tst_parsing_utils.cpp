/*
 * Checks the readers that turn loosely typed JSON into text, integers, booleans and dates. Each
 * data row holds a piece of JSON; Doc wraps it in an object and parses it, and the test passes the
 * looked-up member to one reader and compares the answer. The rows pin down which inputs are
 * converted and which give the fallback. Two further tests cover a time zone other than UTC and
 * values taken straight from a list.
 */
#include "core/utils/parsing_utils.h"

#include <QtTest>

namespace {

// Parses `json` as {"v": <json>} so every reader sees a member look-up, and `json` empty means
// the member is missing.
struct Doc {
    // Owns the memory that root and the values read from it point into, so none of them may be
    // used after the Doc is gone.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    explicit Doc(const QByteArray &json)
    {
        // The test is for null, not for empty: QByteArray() gives "{}", where v is missing, while
        // "42" gives {"v":42}. An empty but non-null array would give {"v":}, which does not
        // parse.
        const std::string text = json.isNull() ? std::string("{}") : "{\"v\":" + json.toStdString() + "}";
        // Bad JSON in a row throws here instead of reaching a reader. The parser copies strings
        // into its own buffers, so root does not depend on the local text.
        root = parser.parse(text);
    }
    // Returns the look-up with its error state, which is how a reader learns that the member is
    // missing.
    [[nodiscard]] JsonLookup v() const { return root["v"]; }
};

} // namespace

class TestParsingUtils : public QObject {
    Q_OBJECT
private slots:
    void textForm_data();
    void textForm();
    void parseString_data();
    void parseString();
    void parseInt_data();
    void parseInt();
    void parseBool_data();
    void parseBool();
    void parseUnixDate_data();
    void parseUnixDate();
    void parseUnixDateUsesGivenZone();
    void readersTakeValuesAtHand();
};

void TestParsingUtils::textForm_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("integer") << QByteArray("42") << "42";
    QTest::newRow("negative integer") << QByteArray("-7") << "-7";
    // This is 2^64 - 1, which fits only an unsigned 64-bit integer; read as signed or as a real it
    // would lose its digits.
    QTest::newRow("beyond int64") << QByteArray("18446744073709551615") << "18446744073709551615";
    // A real keeps its ".0", so 7.0 and 7 give different texts.
    QTest::newRow("integral real") << QByteArray("7.0") << "7.0";
    QTest::newRow("real") << QByteArray("7.25") << "7.25";
    // The fewest digits that read back as the same number, not the longer expansion of the stored
    // binary value.
    QTest::newRow("shortest form") << QByteArray("0.1") << "0.1";
    QTest::newRow("large integral real") << QByteArray("1e5") << "100000.0";
    // Large and small reals switch to an exponent: 1e5 is still written out above, 1e21 is not,
    // and 0.000001 below stays plain while 1.5e-7 does not.
    QTest::newRow("huge real") << QByteArray("1e21") << "1e+21";
    QTest::newRow("tiny real") << QByteArray("1.5e-7") << "1.5e-7";
    QTest::newRow("small real") << QByteArray("0.000001") << "0.000001";
    QTest::newRow("negative real") << QByteArray("-2.5") << "-2.5";
    QTest::newRow("true") << QByteArray("true") << "true";
    QTest::newRow("false") << QByteArray("false") << "false";
    QTest::newRow("null") << QByteArray("null") << "null";
    QTest::newRow("text untouched") << QByteArray("\" a b \"") << " a b ";
    QTest::newRow("unicode text") << QByteArray("\"Caf\\u00e9\"") << QString::fromUtf8("Café");
    // Text inside a list loses its quotes, so this form is for reading and cannot be parsed back
    // as JSON.
    QTest::newRow("list") << QByteArray("[1, \"a\", true, null, 2.0]") << "[1, a, true, null, 2.0]";
    QTest::newRow("empty list") << QByteArray("[]") << "[]";
    // Members stay in document order, b before a, at each level without sorting.
    QTest::newRow("object keeps order") << QByteArray("{\"b\":1,\"a\":[2,{\"c\":\"d\"}]}") << "{b: 1, a: [2, {c: d}]}";
    QTest::newRow("empty object") << QByteArray("{}") << "{}";
}

void TestParsingUtils::textForm()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    Doc doc(json);
    // value_unsafe skips the error check, which is fine here because no row of this table leaves
    // the member out.
    QCOMPARE(jsonTextForm(doc.v().value_unsafe()), expected);
}

void TestParsingUtils::parseString_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << QByteArray() << "fb";
    QTest::newRow("json null") << QByteArray("null") << "fb";
    // The text "null" counts as no value, but just in lower case, as the next row shows.
    QTest::newRow("text null") << QByteArray("\"null\"") << "fb";
    QTest::newRow("text NULL is kept") << QByteArray("\"NULL\"") << "NULL";
    // Empty text is a value of its own and does not bring in the fallback.
    QTest::newRow("empty text is kept") << QByteArray("\"\"") << "";
    QTest::newRow("not trimmed") << QByteArray("\"  x \"") << "  x ";
    QTest::newRow("integer") << QByteArray("12") << "12";
    QTest::newRow("real") << QByteArray("4.0") << "4.0";
    QTest::newRow("bool") << QByteArray("false") << "false";
    QTest::newRow("list") << QByteArray("[\"a\",\"b\"]") << "[a, b]";
    // A null inside a list is written out; the fallback applies when the whole value is null.
    QTest::newRow("list holding null") << QByteArray("[null]") << "[null]";
    QTest::newRow("object") << QByteArray("{\"k\":null}") << "{k: null}";
}

void TestParsingUtils::parseString()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    Doc doc(json);
    // The leading :: is needed because the test slot of the same name hides the free function.
    QCOMPARE(::parseString(doc.v(), QStringLiteral("fb")), expected);
}

void TestParsingUtils::parseInt_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("expected");
    // The test passes -1 as its fallback, so -1 here means "not readable". A row with a real -1
    // could not be told from a failure.
    QTest::newRow("missing") << QByteArray() << qint64(-1);
    QTest::newRow("null") << QByteArray("null") << qint64(-1);
    QTest::newRow("integer") << QByteArray("42") << qint64(42);
    QTest::newRow("negative") << QByteArray("-42") << qint64(-42);
    // The value is 2^32, whose low 32 bits are zero, so a cut to 32 bits would give 0.
    QTest::newRow("beyond 2^31") << QByteArray("4294967296") << qint64(4294967296LL);
    QTest::newRow("int64 max") << QByteArray("9223372036854775807") << qint64(9223372036854775807LL);
    QTest::newRow("uint64 beyond int64") << QByteArray("9223372036854775808") << qint64(-1);
    QTest::newRow("real truncates") << QByteArray("7.9") << qint64(7);
    QTest::newRow("negative real truncates toward zero") << QByteArray("-7.9") << qint64(-7);
    QTest::newRow("huge real") << QByteArray("1e300") << qint64(-1);
    // 2^63 is exact as a double, while int64 max is not and rounds up to it. The range check must
    // therefore shut out 2^63 itself before converting.
    QTest::newRow("real at 2^63") << QByteArray("9223372036854775808.0") << qint64(-1);
    QTest::newRow("negative huge real") << QByteArray("-1e19") << qint64(-1);
    QTest::newRow("text") << QByteArray("\"15\"") << qint64(15);
    QTest::newRow("text with spaces") << QByteArray("\"  15 \"") << qint64(15);
    QTest::newRow("text with plus") << QByteArray("\"+15\"") << qint64(15);
    QTest::newRow("text with minus") << QByteArray("\"-15\"") << qint64(-15);
    // The magnitude 2^63 is one more than int64 max, so the digits cannot be read as a positive
    // int64 and negated afterwards.
    QTest::newRow("text int64 min") << QByteArray("\"-9223372036854775808\"")
                                    << qint64(std::numeric_limits<qint64>::min());
    QTest::newRow("text of 18 digits") << QByteArray("\"999999999999999999\"") << qint64(999999999999999999LL);
    QTest::newRow("text int64 max") << QByteArray("\"9223372036854775807\"")
                                    << qint64(std::numeric_limits<qint64>::max());
    QTest::newRow("text leading zeros") << QByteArray("\"007\"") << qint64(7);
    // Bytes past the digits must not be taken into the number (an overflow of the sum).
    QTest::newRow("text of 18 bytes, not digits") << QByteArray("\"\xcf\x8ctae~category_id~\"") << qint64(-1);
    // Nine two-byte characters make 18 bytes, the same length as the 18 digit number above, so
    // length alone must not decide that the text is a number.
    QTest::newRow("text of 18 bytes, none a digit")
        << QByteArray("\"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\"") << qint64(-1);
    QTest::newRow("text overflow") << QByteArray("\"9223372036854775808\"") << qint64(-1);
    QTest::newRow("text long overflow") << QByteArray("\"99999999999999999999999\"") << qint64(-1);
    // Text must be a whole number, although the JSON number 7.9 above is accepted and truncated.
    QTest::newRow("text real") << QByteArray("\"7.5\"") << qint64(-1);
    QTest::newRow("empty text") << QByteArray("\"\"") << qint64(-1);
    QTest::newRow("sign only") << QByteArray("\"-\"") << qint64(-1);
    QTest::newRow("hex text") << QByteArray("\"0x1A\"") << qint64(-1);
    QTest::newRow("inner space") << QByteArray("\"1 2\"") << qint64(-1);
    // true is not read as 1, although parseBool does read 1 as true.
    QTest::newRow("bool") << QByteArray("true") << qint64(-1);
    QTest::newRow("list") << QByteArray("[1]") << qint64(-1);
    QTest::newRow("object") << QByteArray("{\"a\":1}") << qint64(-1);
}

void TestParsingUtils::parseInt()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, expected);
    Doc doc(json);
    QCOMPARE(::parseInt(doc.v(), -1), expected);
}

void TestParsingUtils::parseBool_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("expected");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("null") << QByteArray("null") << false;
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("number 1") << QByteArray("1") << true;
    QTest::newRow("number 0") << QByteArray("0") << false;
    // The integer 1 counts as true, but the real 1.0 does not.
    QTest::newRow("real 1.0") << QByteArray("1.0") << false;
    QTest::newRow("text 1") << QByteArray("\"1\"") << true;
    // The word is compared without regard to case; "yes" below is not recognised.
    QTest::newRow("text TRUE") << QByteArray("\"TRUE\"") << true;
    QTest::newRow("text true") << QByteArray("\"true\"") << true;
    QTest::newRow("text yes") << QByteArray("\"yes\"") << false;
    // Text is not trimmed here, unlike in parseInt, where "  15 " gives 15.
    QTest::newRow("text with leading space") << QByteArray("\" 1\"") << false;
    QTest::newRow("list") << QByteArray("[1]") << false;
}

void TestParsingUtils::parseBool()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, expected);
    Doc doc(json);
    QCOMPARE(::parseBool(doc.v()), expected);
}

void TestParsingUtils::parseUnixDate_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("expectedSecs"); // -1: none
    QTest::newRow("missing") << QByteArray() << qint64(-1);
    // Zero stands for "no date", as number and as text, so the first second that gives a date is
    // 1.
    QTest::newRow("zero") << QByteArray("0") << qint64(-1);
    QTest::newRow("text zero") << QByteArray("\"0\"") << qint64(-1);
    QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
    QTest::newRow("one") << QByteArray("1") << qint64(1);
    QTest::newRow("integer") << QByteArray("1735689600") << qint64(1735689600);
    QTest::newRow("text") << QByteArray("\"1735689600\"") << qint64(1735689600);
    // The fraction is dropped, not rounded: .9 does not move the date to the next second.
    QTest::newRow("real") << QByteArray("1735689600.9") << qint64(1735689600);
    QTest::newRow("garbage") << QByteArray("\"never\"") << qint64(-1);
    // The last second accepted; the next row is one more and gives no date.
    QTest::newRow("limit of range") << QByteArray("8640000000000") << qint64(8640000000000LL);
    QTest::newRow("beyond range") << QByteArray("8640000000001") << qint64(-1);
    // Scaled to milliseconds this would overflow, so it has to be refused by its range first.
    QTest::newRow("int64 max") << QByteArray("9223372036854775807") << qint64(-1);
}

void TestParsingUtils::parseUnixDate()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, expectedSecs);
    Doc doc(json);
    const auto date = ::parseUnixDate(doc.v(), QTimeZone::utc());
    // A negative expectation means that no date may come back, which works because negative times
    // are themselves refused.
    if (expectedSecs < 0) {
        QVERIFY(!date.has_value());
    } else {
        QVERIFY(date.has_value());
        QVERIFY(date->isValid());
        QCOMPARE(date->toSecsSinceEpoch(), expectedSecs);
    }
}

void TestParsingUtils::parseUnixDateUsesGivenZone()
{
    Doc doc("1735689600"); // 2025-01-01 00:00 UTC
    const QTimeZone paris("Europe/Paris");
    // Stops here if the system has no data for the zone, before the compares below fail for a less
    // clear reason.
    QVERIFY(paris.isValid());
    const auto date = ::parseUnixDate(doc.v(), paris);
    QVERIFY(date.has_value());
    QCOMPARE(date->timeZone(), paris);
    // Paris is one hour ahead of UTC in winter, so midnight UTC reads as 01:00 on the same day.
    QCOMPARE(date->time(), QTime(1, 0));
    QCOMPARE(date->date(), QDate(2025, 1, 1));
}

void TestParsingUtils::readersTakeValuesAtHand()
{
    Doc doc("[\"5\", null, true]");
    // The list points into doc, which stays alive to the end of the test.
    const simdjson::dom::array list = doc.v().value_unsafe().get_array();
    // The readers also accept a plain element, with no look-up around it. The text "5" is
    // converted just as a member would be.
    QCOMPARE(::parseInt(list.at(0).value_unsafe()), qint64(5));
    QCOMPARE(::parseString(list.at(1).value_unsafe(), QStringLiteral("x")), QStringLiteral("x"));
    QVERIFY(::parseBool(list.at(2).value_unsafe()));
    // The null gives no date even though no time zone is passed.
    QVERIFY(!::parseUnixDate(list.at(1).value_unsafe()).has_value());
}

QTEST_GUILESS_MAIN(TestParsingUtils)
#include "tst_parsing_utils.moc"
