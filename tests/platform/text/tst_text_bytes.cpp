/*
 * Checks three byte scans, for the last occurrence of a byte, for pure ASCII and for valid UTF-8,
 * on inputs chosen around word, block and encoding boundaries. The search and the UTF-8 check are
 * also compared with the standard library's or Qt's own answer, which guards the expected values
 * in the tables too. The test slots share the names of the functions they test, so calls to those
 * need the leading :: to reach the free function.
 */
#include "platform/text/ascii_bytes.h"
#include "platform/text/stored_utf8.h"

#include <QtTest>

#include <string>

class TestTextBytes : public QObject {
    Q_OBJECT

private slots:
    // The last occurrence wherever it falls against the eight-byte words, including a match
    // right below another byte the word trick flags falsely ('/' followed by '.').
    void lastIndexOfByte_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qsizetype>("expected");
        QTest::newRow("empty") << QByteArray() << qsizetype(-1);
        QTest::newRow("none, short") << QByteArray("abc") << qsizetype(-1);
        QTest::newRow("none, long") << QByteArray("abcdefghijklmnopqrstuvwxyz") << qsizetype(-1);
        QTest::newRow("first byte only") << QByteArray("/abcdefghijklmnop") << qsizetype(0);
        QTest::newRow("last byte") << QByteArray("abcdefghijklmno/") << qsizetype(15);
        // These 19 bytes are two eight-byte words and three bytes over; the slash at 1 lies in
        // those first three when words are counted from the end.
        QTest::newRow("in the head before the words") << QByteArray("a/cdefghijklmnopqrs") << qsizetype(1);
        // Slashes stand at 5, 6, 8 and 10. The last eight bytes hold two of them, and the higher
        // must win.
        QTest::newRow("two in a word") << QByteArray("http://h/a/b.ts") << qsizetype(10);
        // XOR with '/' (0x2F) turns '/' into 0 and '.' (0x2E) into 1. In the usual subtract-one
        // test for zero bytes, the borrow from the 0 flags the 1 above it as well, so trusting the
        // topmost flag would give 9 instead of 8.
        QTest::newRow("slash then dot") << QByteArray("abcdefgh/.ijklmno") << qsizetype(8);
        QTest::newRow("dot after slash at the word's top") << QByteArray("xxxxxxx/.") << qsizetype(7);
        QTest::newRow("high bytes around") << QByteArray("\xE2\x92\xB8/\xC3\xA9\xFF\x80\x81\x82\x83") << qsizetype(3);
    }
    void lastIndexOfByte()
    {
        QFETCH(QByteArray, text);
        QFETCH(qsizetype, expected);
        const size_t found = ::lastIndexOfByte(std::string_view(text.constData(), size_t(text.size())), '/');
        QCOMPARE(found == std::string_view::npos ? qsizetype(-1) : qsizetype(found), expected);
        QCOMPARE(qsizetype(std::string_view(text.constData(), size_t(text.size())).rfind('/')), expected);
    }

    // Against a plain search on every length and position of one '/' among others.
    void lastIndexOfByteAgreesWithRfind()
    {
        for (size_t size = 0; size <= 40; ++size) {
            // When at equals size, no slash is written at that place, which covers texts without
            // one and texts with only the lower one.
            for (size_t at = 0; at <= size; ++at) {
                std::string text(size, '.');
                if (at < size)
                    text[at] = '/';
                // Adds a lower slash that must not be taken for the last. With size 10 and at 8,
                // slashes stand at 8 and 4 and the answer is 8; with at 10, only the one at 5
                // exists.
                if (at > 3)
                    text[at / 2] = '/';
                QCOMPARE(::lastIndexOfByte(text, '/'), text.rfind('/'));
            }
        }
    }

    void isAsciiBytes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ascii");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("short") << QByteArray("abc") << true;
        QTest::newRow("long") << QByteArray(100, 'x') << true;
        // The only high byte is at index 100, after a long ASCII run, so a scan that stops short
        // of the end would miss it.
        QTest::newRow("high byte in the tail") << QByteArray(100, 'x').append('\x80') << false;
        QTest::newRow("high byte in a block") << QByteArray("\xC3\xA9").append(QByteArray(40, 'x')) << false;
        QTest::newRow("high byte in a word") << QByteArray(33, 'x').append("\xFF").append(QByteArray(8, 'x')) << false;
    }
    void isAsciiBytes()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ascii);
        QCOMPARE(::isAsciiBytes(std::string_view(text.constData(), size_t(text.size()))), ascii);
    }

    // The same answer as the toolkit's check, on forms each side of every rule.
    void isValidUtf8Bytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("ASCII") << QByteArray("#EXTINF:-1,News") << true;
        QTest::newRow("two, three and four bytes") << QByteArray("\xC3\xA9 \xE2\x93\x88 \xF0\x9F\x93\xBA") << true;
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFx") << true;
        // F4 8F BF BF encodes U+10FFFF, the highest code point; the next row encodes U+110000, one
        // past it.
        QTest::newRow("last code point") << QByteArray("\xF4\x8F\xBF\xBF") << true;
        QTest::newRow("past the last code point") << QByteArray("\xF4\x90\x80\x80") << false;
        // C0 AF would decode to 0x2F, a slash that fits in one byte. The three-byte form below
        // hides the same slash, and both must be refused.
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false;
        QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << false;
        // ED A0 80 would decode to U+D800, the first surrogate, which UTF-8 doesn't allow.
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
        QTest::newRow("lone continuation") << QByteArray("ab\x80") << false;
        QTest::newRow("cut short") << QByteArray("ab\xE2\x93") << false;
        // E9 announces a three-byte sequence, but the text ends there.
        QTest::newRow("Latin-1 byte") << QByteArray("caf\xE9") << false;
        QTest::newRow("long, bad at the end") << QByteArray(200, 'x').append("\xC3\xA9").append('\xFF') << false;
        // ASCII resumes after the three-byte character, so the scan must get back in step at index
        // 203.
        QTest::newRow("long, good") << QByteArray(200, 'x').append("\xE2\x93\x88").append(QByteArray(70, 'y')) << true;
    }
    void isValidUtf8Bytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(::isValidUtf8Bytes(std::string_view(bytes.constData(), size_t(bytes.size()))), valid);
        QCOMPARE(QByteArrayView(bytes).isValidUtf8(), valid);
    }
};

// The functions under test work on plain memory, so no application object or event loop is needed.
QTEST_APPLESS_MAIN(TestTextBytes)
#include "tst_text_bytes.moc"
