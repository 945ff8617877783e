#include "platform/env/env_file.h"

#include "support/temp_folder.h"

#include <QtTest>

using Values = QHash<QString, QString>;

class TstEnvFile : public QObject {
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Values>("values");
        const QString url = QStringLiteral("https://api.example.com/");
        QTest::newRow("plain") << "API_BASE_URL=https://api.example.com/" << Values{{"API_BASE_URL", url}};
        QTest::newRow("spaces around") << "  API_BASE_URL =  https://api.example.com/  "
                                       << Values{{"API_BASE_URL", url}};
        QTest::newRow("export prefix") << "export API_BASE_URL=https://api.example.com/"
                                       << Values{{"API_BASE_URL", url}};
        QTest::newRow("export-like key kept") << "exported=1" << Values{{"exported", "1"}};
        QTest::newRow("comment line") << "# API_BASE_URL=https://a\nB=2" << Values{{"B", "2"}};
        QTest::newRow("indented comment line") << "   # A=1" << Values{};
        QTest::newRow("comment after value") << "A=https://h/x # the server" << Values{{"A", "https://h/x"}};
        QTest::newRow("comment right after value") << "A=value#rest" << Values{{"A", "value"}};
        QTest::newRow("double quotes") << "A=\"a b # not a comment\"" << Values{{"A", "a b # not a comment"}};
        QTest::newRow("single quotes") << "A='a \\n b'" << Values{{"A", "a \\n b"}};
        QTest::newRow("escapes in double quotes") << "A=\"x\\ny\\\"z\\\\\"" << Values{{"A", "x\ny\"z\\"}};
        QTest::newRow("comment after quotes") << "A=\"v\" # note" << Values{{"A", "v"}};
        QTest::newRow("empty quotes") << "A=\"\"" << Values{{"A", ""}};
        QTest::newRow("empty value") << "A=" << Values{{"A", ""}};
        QTest::newRow("unclosed quote") << "A=\"abc" << Values{{"A", "\"abc"}};
        QTest::newRow("equals in value") << "A=k=v&x=y" << Values{{"A", "k=v&x=y"}};
        QTest::newRow("no equals") << "JUSTTEXT\nB=2" << Values{{"B", "2"}};
        QTest::newRow("empty key") << "=x" << Values{};
        QTest::newRow("key with space") << "A B=1" << Values{};
        QTest::newRow("later wins") << "A=1\nA=2" << Values{{"A", "2"}};
        QTest::newRow("crlf and blank lines") << "A=1\r\n\r\nB=2\r\n" << Values{{"A", "1"}, {"B", "2"}};
        QTest::newRow("byte-order mark") << QString(QChar(0xFEFF)) + "A=1" << Values{{"A", "1"}};
        QTest::newRow("empty text") << "" << Values{};
    }

    void lines()
    {
        QFETCH(QString, text);
        QFETCH(Values, values);
        QCOMPARE(EnvFile::parse(text), values);
    }

    // A missing or empty file gives no values, never a failure.
    void files()
    {
        TestSupport::TempFolder folder;
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[Env\\] No environment file"));
        QCOMPARE(EnvFile::load(folder.filePath(".env")), Values{});

        QVERIFY(folder.writeFile(".env", ""));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[Env\\] Environment file .* is empty"));
        QCOMPARE(EnvFile::load(folder.filePath(".env")), Values{});

        QVERIFY(folder.writeFile(".env", "# only a comment\n"));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("is empty"));
        QCOMPARE(EnvFile::load(folder.filePath(".env")), Values{});

        QVERIFY(folder.writeFile(".env", "export API_BASE_URL=\"https://p.example\"\n"));
        QCOMPARE(EnvFile::load(folder.filePath(".env")), (Values{{"API_BASE_URL", "https://p.example"}}));
    }
};

QTEST_GUILESS_MAIN(TstEnvFile)
#include "tst_env_file.moc"
