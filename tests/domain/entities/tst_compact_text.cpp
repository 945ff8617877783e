#include "domain/entities/compact_text.h"

#include <QTest>
#include <QThread>

#include <array>
#include <memory>
#include <optional>
#include <vector>

// Texts made in one block or handed out by a copier must read, compare and free exactly like
// texts made one by one, whichever copy goes last (the sanitizer build reports a leak, a double
// free or a read after free).
class TstCompactText : public QObject {
    Q_OBJECT

private slots:
    void groupReadsLikeSeparateTexts_data();
    void groupReadsLikeSeparateTexts();
    void groupCopiesOutliveEachOther_data();
    void groupCopiesOutliveEachOther();
    void copierCopiesOutliveTheCopier_data();
    void copierCopiesOutliveTheCopier();
    void copiesDroppedOnAnotherThread();
    void textsReadBackAsWritten_data();
    void textsReadBackAsWritten();
};

void TstCompactText::groupReadsLikeSeparateTexts_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("tails");
    QTest::addColumn<QList<bool>>("withPrefix");

    QTest::newRow("own texts") << QString() << QStringList{"Silent Harbor", "A quiet town.", "ümlaut ✓"}
                               << QList<bool>{false, false, false};
    QTest::newRow("prefixed and own") << QStringLiteral("http://host:8080/movie/u/p/")
                                      << QStringList{"Title", "42.mkv", "poster.jpg"} << QList<bool>{false, true, true};
    QTest::newRow("empty parts take no room")
        << QStringLiteral("https://img/") << QStringList{"", "x", "", ""} << QList<bool>{false, false, true, false};
    QTest::newRow("all empty") << QString() << QStringList{"", ""} << QList<bool>{false, true};
    QTest::newRow("empty prefix") << QString() << QStringList{"7.mp4"} << QList<bool>{true};
}

void TstCompactText::groupReadsLikeSeparateTexts()
{
    QFETCH(QString, prefix);
    QFETCH(QStringList, tails);
    QFETCH(QList<bool>, withPrefix);

    const CompactText shared(prefix);
    std::vector<QByteArray> utf8;
    std::vector<CompactText::Part> parts;
    std::vector<CompactText> expected;
    for (qsizetype i = 0; i < tails.size(); ++i)
        utf8.push_back(tails[i].toUtf8());
    for (qsizetype i = 0; i < tails.size(); ++i) {
        const std::string_view tail(utf8[size_t(i)].constData(), size_t(utf8[size_t(i)].size()));
        parts.push_back({withPrefix[i] ? &shared : nullptr, tail});
        expected.push_back(withPrefix[i] ? CompactText::withPrefix(shared, tail) : CompactText::fromUtf8(tail));
    }
    std::vector<CompactText> texts(parts.size());
    CompactText::together(parts.data(), texts.data(), parts.size());

    for (size_t i = 0; i < texts.size(); ++i) {
        const QString want = (withPrefix[qsizetype(i)] ? prefix : QString()) + tails[qsizetype(i)];
        QCOMPARE(texts[i].toString(), want);
        QCOMPARE(QString::fromStdString(texts[i].toUtf8()), want);
        QCOMPARE(texts[i].utf8Size(), want.toUtf8().size());
        QCOMPARE(texts[i].isEmpty(), want.isEmpty());
        QVERIFY(texts[i] == expected[i]);
        QVERIFY(expected[i] == texts[i]);
        QVERIFY(texts[i] == want);
        // One run of bytes is the whole text; only a text with a prefix may have none.
        if (const std::optional<std::string_view> run = texts[i].contiguousUtf8())
            QCOMPARE(QByteArray(run->data(), qsizetype(run->size())), want.toUtf8());
        else
            QVERIFY(withPrefix[qsizetype(i)]);
        const CompactOptionalText optional(texts[i]);
        QCOMPARE(optional.toOptional(), std::optional<QString>(want));
    }
}

void TstCompactText::groupCopiesOutliveEachOther_data()
{
    QTest::addColumn<int>("kept");
    QTest::addColumn<bool>("takePrefix");
    for (int kept = 0; kept < 3; ++kept) {
        QTest::addRow("keep part %d, prefix copied", kept) << kept << false;
        QTest::addRow("keep part %d, prefix taken", kept) << kept << true;
    }
}

void TstCompactText::groupCopiesOutliveEachOther()
{
    QFETCH(int, kept);
    QFETCH(bool, takePrefix);

    CompactText copy;
    {
        auto shared = std::make_unique<CompactText>(QStringLiteral("https://cdn.example/p/"));
        CompactText taken = *shared;
        std::array<CompactText::Part, 3> parts = {
            CompactText::Part{nullptr, "first"},
            CompactText::Part{takePrefix ? nullptr : shared.get(), "second.jpg", takePrefix ? &taken : nullptr},
            CompactText::Part{nullptr, "third"},
        };
        std::array<CompactText, 3> texts;
        CompactText::together(parts.data(), texts.data(), parts.size());
        if (takePrefix)
            QVERIFY(taken.isEmpty());
        copy = texts[size_t(kept)];
        CompactText moved = std::move(texts[1]);
        QCOMPARE(moved.toString(), QStringLiteral("https://cdn.example/p/second.jpg"));
        shared.reset(); // the group keeps the prefix
    }
    const std::array<QString, 3> want = {QStringLiteral("first"), QStringLiteral("https://cdn.example/p/second.jpg"),
                                         QStringLiteral("third")};
    QCOMPARE(copy.toString(), want[size_t(kept)]);
    CompactText second = copy;
    copy = CompactText();
    QCOMPARE(second.toString(), want[size_t(kept)]);
}

void TstCompactText::copierCopiesOutliveTheCopier_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("droppedBeforeCopier");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one") << 1 << 0;
    QTest::newRow("past one step") << 5000 << 0;
    QTest::newRow("some dropped while it lives") << 9000 << 4500;
    QTest::newRow("all dropped while it lives") << 300 << 300;
}

void TstCompactText::copierCopiesOutliveTheCopier()
{
    QFETCH(int, copies);
    QFETCH(int, droppedBeforeCopier);

    std::vector<CompactText> texts;
    std::vector<CompactOptionalText> optionals;
    {
        CompactTextCopier copier(CompactText(QStringLiteral("Drama, Action")));
        for (int i = 0; i < copies; ++i) {
            texts.push_back(copier.copy());
            QVERIFY(texts.back().isSharedWith(copier.text()));
        }
        optionals.emplace_back(copier.copy());
        texts.erase(texts.begin(), texts.begin() + droppedBeforeCopier);
        // Moving a copier keeps its spare counts with it.
        CompactTextCopier moved = std::move(copier);
        optionals.emplace_back(moved.copy());
        CompactTextCopier assigned(CompactText(QStringLiteral("other")));
        optionals.emplace_back(assigned.copy());
        assigned = std::move(moved);
        optionals.emplace_back(assigned.copy());
    }
    QCOMPARE(qsizetype(texts.size()), qsizetype(copies - droppedBeforeCopier));
    for (const CompactText &text : texts)
        QCOMPARE(text.toString(), QStringLiteral("Drama, Action"));
    QCOMPARE(optionals[0], QStringLiteral("Drama, Action"));
    QCOMPARE(optionals[1], QStringLiteral("Drama, Action"));
    QCOMPARE(optionals[2], QStringLiteral("other"));
    QCOMPARE(optionals[3], QStringLiteral("Drama, Action"));

    CompactTextCopier empty;
    QVERIFY(empty.copy().isEmpty());
}

void TstCompactText::copiesDroppedOnAnotherThread()
{
    // The last copies of a group and of copier texts go on a worker, as a replaced catalogue does.
    auto texts = std::make_shared<std::vector<CompactText>>();
    {
        CompactTextCopier copier(CompactText(QStringLiteral("02:10:00")));
        const CompactText prefix(QStringLiteral("http://host/movie/u/p/"));
        for (int i = 0; i < 20000; ++i) {
            const std::string tail = std::to_string(i) + ".mkv";
            std::array<CompactText::Part, 2> parts = {CompactText::Part{nullptr, "Title"},
                                                      CompactText::Part{&prefix, tail}};
            std::array<CompactText, 2> group;
            CompactText::together(parts.data(), group.data(), parts.size());
            texts->push_back(group[1]);
            texts->push_back(copier.copy());
        }
    }
    QCOMPARE(texts->at(2 * 123).toString(), QStringLiteral("http://host/movie/u/p/123.mkv"));
    std::unique_ptr<QThread> worker(QThread::create([texts]() mutable { texts.reset(); }));
    std::weak_ptr<std::vector<CompactText>> watch = texts;
    texts.reset();
    worker->start();
    QVERIFY(worker->wait(30000));
    QVERIFY(watch.expired());
}

void TstCompactText::textsReadBackAsWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QStringLiteral("Silent Harbor");
    QTest::newRow("not ascii") << QStringLiteral("Ümlaut ✓ 𝄞");
    // QString::fromUtf8 drops a leading byte-order mark; a stored one is part of the text.
    QTest::newRow("leading byte-order mark") << (QChar(0xFEFF) + QStringLiteral("Title"));
    QTest::newRow("two byte-order marks") << (QString(2, QChar(0xFEFF)) + QStringLiteral("Title"));
    QTest::newRow("only a byte-order mark") << QString(QChar(0xFEFF));
    QTest::newRow("byte-order mark inside") << (QStringLiteral("Ti") + QChar(0xFEFF) + QStringLiteral("tle"));
}

void TstCompactText::textsReadBackAsWritten()
{
    QFETCH(QString, text);
    const QByteArray utf8 = text.toUtf8();
    const std::string_view bytes(utf8.constData(), size_t(utf8.size()));

    const CompactText fromText(text);
    const CompactText fromBytes = CompactText::fromUtf8(bytes);
    const CompactText prefix(text);
    const CompactText prefixed = CompactText::withPrefix(prefix, "/42.mkv");
    std::array<CompactText::Part, 2> parts = {CompactText::Part{nullptr, "x"}, CompactText::Part{nullptr, bytes}};
    std::array<CompactText, 2> group;
    CompactText::together(parts.data(), group.data(), parts.size());
    CompactTextCopier copier(fromBytes);

    for (const CompactText &t : {fromText, fromBytes, group[1], copier.copy()}) {
        QCOMPARE(t.toString(), text);
        QVERIFY(t == text);
        QVERIFY(text == t);
        QVERIFY(t == fromText);
        QCOMPARE(t.contiguousUtf8(), std::optional<std::string_view>(bytes));
    }
    QCOMPARE(prefixed.toString(), text + QStringLiteral("/42.mkv"));
    QVERIFY(prefixed == text + QStringLiteral("/42.mkv"));
}

QTEST_GUILESS_MAIN(TstCompactText)
#include "tst_compact_text.moc"
