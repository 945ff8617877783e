/*
 * Checks how a server's category list is combined with the categories that its titles carry, and
 * how raw category names are cleaned. A row's lists go through merge(), which calls the template
 * under test with two accessors, and describe() flattens the result so that ids, names and order
 * are compared as one string. Separate tests cover the reuse of the server list's storage and the
 * name rules that the merge results reflect.
 */
#include "presentation/utils/stream_backed_categories.h"

#include <QtTest>

namespace {
// An empty categoryId means that the title carries no category; an empty categoryName means that
// it carries no name for it.
struct Title {
    std::optional<qint64> categoryId;
    std::optional<QString> categoryName;
};

using Categories = QList<MediaCategory>;
using Titles = QList<Title>;

// The merge reads titles through the two lambdas alone, so it needs no knowledge of the Title
// type.
QList<MediaCategory> merge(const Categories &server, const Titles &titles)
{
    return mergeStreamBackedCategories(
        server, titles, [](const Title &t) { return t.categoryId; }, [](const Title &t) { return t.categoryName; });
}

// An empty list gives an empty string, and a duplicated or misplaced row changes the text.
QString describe(const QList<MediaCategory> &categories)
{
    QStringList parts;
    for (const MediaCategory &c : categories)
        parts << QStringLiteral("%1:%2").arg(c.id).arg(c.name);
    return parts.join(u", ");
}

std::optional<QString> name(const char *s) { return QString::fromUtf8(s); }
} // namespace

Q_DECLARE_METATYPE(Categories)
Q_DECLARE_METATYPE(Titles)

class TestStreamBackedCategories : public QObject {
    Q_OBJECT
private slots:
    void merges_data();
    void merges();
    void keepsTheServerListObjectWhenNoTitleHasACategory();
    void normalizesNames_data();
    void normalizesNames();
};

void TestStreamBackedCategories::merges_data()
{
    QTest::addColumn<Categories>("server");
    QTest::addColumn<Titles>("titles");
    QTest::addColumn<QString>("expected");

    const Categories actionDrama{{1, "Action"}, {2, "Drama"}};
    QTest::newRow("no titles") << actionDrama << Titles{} << "1:Action, 2:Drama";
    // A missing id, 0 and -3 count alike as no category, so even the usable name "Zero" adds no
    // row.
    QTest::newRow("ids none or 0 keep the server list")
        << actionDrama << Titles{{std::nullopt, name("x")}, {0, name("Zero")}, {-3, name("Minus")}}
        << "1:Action, 2:Drama";
    QTest::newRow("empty server, no ids") << Categories{} << Titles{{std::nullopt, {}}} << "";
    // Id 2 keeps its place but takes the title's name. Id 7 is unknown to the server and unnamed,
    // so it goes last as "Category 7".
    QTest::newRow("title names win, unknown ids follow")
        << actionDrama << Titles{{2, name("Dramas")}, {7, std::nullopt}} << "2:Dramas, 7:Category 7";
    // Ids appear in the order first met, 5 then 3. The first usable name wins: "null" is passed
    // over for "Comedy", and "Other" comes too late to replace "Kids".
    QTest::newRow("empty server with carried ids")
        << Categories{} << Titles{{5, name(" Kids ")}, {3, name("null")}, {3, name("Comedy")}, {5, name("Other")}}
        << "5:Kids, 3:Comedy";
    // The order of fallback is title name, server name, then a made-up one: " Horror " is trimmed
    // and used, while the digits "123" are refused and give "Category 9".
    QTest::newRow("server name when titles carry none usable")
        << Categories{{4, " Horror "}, {9, "123"}} << Titles{{9, name("N/A")}, {4, name("  ")}, {4, name("42")}}
        << "4:Horror, 9:Category 9";
    QTest::newRow("server order kept, titles order after")
        << Categories{{3, "C"}, {1, "A"}, {2, "B"}} << Titles{{1, {}}, {8, name("H")}, {2, {}}, {3, {}}, {6, {}}}
        << "3:C, 1:A, 2:B, 8:H, 6:Category 6";
    QTest::newRow("repeated server id is one row at its first place")
        << Categories{{1, "Action"}, {2, "Drama"}, {1, "Action again"}} << Titles{{1, {}}, {2, {}}}
        << "1:Action, 2:Drama";
    // The first row fixes the place and the later duplicate supplies the name, because "unknown"
    // is not usable.
    QTest::newRow("repeated server id lends a name to an unnamed first row")
        << Categories{{1, "unknown"}, {2, "Drama"}, {1, "Action"}} << Titles{{1, {}}, {2, {}}} << "1:Action, 2:Drama";
    // Duplicates collapse even when there is no title to merge.
    QTest::newRow("repeated server id without titles")
        << Categories{{1, "Action"}, {1, "Dup"}, {2, "Drama"}} << Titles{} << "1:Action, 2:Drama";
}

void TestStreamBackedCategories::merges()
{
    QFETCH(Categories, server);
    QFETCH(Titles, titles);
    QFETCH(QString, expected);
    QCOMPARE(describe(merge(server, titles)), expected);
}

void TestStreamBackedCategories::keepsTheServerListObjectWhenNoTitleHasACategory()
{
    // Both names would change if they were normalized, so this list also shows that it is returned
    // raw.
    const Categories server{{1, " raw name "}, {2, "null"}};
    const Categories merged = merge(server, Titles{{std::nullopt, name("Action")}});
    // Copies of a QList share one buffer until a write, so equal pointers prove that no new list
    // was built. constData() is used because it does not detach.
    QCOMPARE(merged.constData(), server.constData());
}

void TestStreamBackedCategories::normalizesNames_data()
{
    QTest::addColumn<std::optional<QString>>("input");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("none") << std::optional<QString>() << std::optional<QString>();
    // The byte-order mark is not white space, so trimming alone would leave a one-character name.
    QTest::newRow("blank") << name(" \uFEFF ") << std::optional<QString>();
    QTest::newRow("NULL") << name("NULL") << std::optional<QString>();
    QTest::newRow("Unknown") << name(" Unknown ") << std::optional<QString>();
    QTest::newRow("n/a") << name("N/A") << std::optional<QString>();
    QTest::newRow("digits") << name("2024") << std::optional<QString>();
    // Digits are refused only when nothing else is in the name; the outer blanks still go.
    QTest::newRow("text with digits") << name(" 24 Hours ") << name("24 Hours");
}

void TestStreamBackedCategories::normalizesNames()
{
    QFETCH(std::optional<QString>, input);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(normalizeCategoryName(input), expected);
}

QTEST_APPLESS_MAIN(TestStreamBackedCategories)
#include "tst_stream_backed_categories.moc"
