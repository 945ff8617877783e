/*
 * Checks the text scanners that pull years, genres and language codes out of free-form metadata,
 * and the order in which language codes are sorted. Apart from the ordering test, each test is a
 * table of inputs and expected lists, where the order of the results counts as well as their
 * content. Language codes are read along two routes, from decoded text and straight from UTF-8
 * bytes, and the last table holds both to the same answer, even for ill-formed bytes.
 */
#include "presentation/utils/media_filter_utils.h"

#include <QtTest>

#include <algorithm>
#include <string_view>

using OptText = std::optional<QString>;
// Needed so that the test tables can store these types in a column and QFETCH can read them back.
Q_DECLARE_METATYPE(OptText)
Q_DECLARE_METATYPE(QList<OptText>)

namespace {
// The result always holds a value, so text("") is an empty string that is present, unlike
// OptText(), which is absent.
OptText text(const char *utf8) { return QString::fromUtf8(utf8); }
} // namespace

class TestMediaFilterUtils : public QObject {
    Q_OBJECT
private slots:
    void yearTokens_data();
    void yearTokens();
    void genreTokens_data();
    void genreTokens();
    void languageCodes_data();
    void languageCodes();
    void languageOrder();
    void storedLanguageCodesReadAsTheirText_data();
    void storedLanguageCodesReadAsTheirText();
};

// A year is four digits from 1900 to 2039, both included, with no ASCII letter, digit or
// underscore touching it.
void TestMediaFilterUtils::yearTokens_data()
{
    QTest::addColumn<OptText>("input");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none") << OptText() << QStringList();
    QTest::newRow("blank") << text(" \t ") << QStringList();
    QTest::newRow("range edges") << text("1999 / 2040 / 2021") << QStringList{"1999", "2021"};
    // 19999 contains 1999, but the extra digit next to it rules it out.
    QTest::newRow("resolution and long number") << text("1080p 19999") << QStringList();
    QTest::newRow("first and last of the range") << text("1900,2039;1899 2040") << QStringList{"1900", "2039"};
    QTest::newRow("repeated year once") << text("2010 (2010) 2011") << QStringList{"2010", "2011"};
    QTest::newRow("glued to letters") << text("x2001 2002y 2003_ _2004") << QStringList();
    // Only ASCII letters block a match, so é on either side leaves 2005 standing alone.
    QTest::newRow("non-ASCII letters are boundaries") << text("é2005é") << QStringList{"2005"};
    QTest::newRow("date text") << text("2019-05-01") << QStringList{"2019"};
}

void TestMediaFilterUtils::yearTokens()
{
    QFETCH(OptText, input);
    QFETCH(QStringList, expected);
    QCOMPARE(extractYearTokens(input), expected);
}

void TestMediaFilterUtils::genreTokens_data()
{
    QTest::addColumn<OptText>("input");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none") << OptText() << QStringList();
    QTest::newRow("blank") << text("   ") << QStringList();
    // The values of "name" come first. The whole text is then split as usual, with quotes turned
    // into blanks, so "id":28 becomes id :28. The pieces of the second pass differ from the bare
    // names and are therefore kept as well.
    QTest::newRow("json list: name pass then split pass")
        << text(R"([{"id":28,"name":"Action"},{"id":12,"name":"Adventure"}])")
        << QStringList{"Action", "Adventure", "id :28", "name : Action", "id :12", "name : Adventure"};
    // The hyphen in Sci-Fi has no white space around it and does not split.
    QTest::newRow("ampersand and comma") << text("Action & Adventure, Sci-Fi")
                                         << QStringList{"Action", "Adventure", "Sci-Fi"};
    QTest::newRow("AND in any case") << text("Drama AND Crime") << QStringList{"Drama", "Crime"};
    // Both words contain the letters "and"; only the separate word splits.
    QTest::newRow("and inside a word") << text("Grandma and Candy") << QStringList{"Grandma", "Candy"};
    QTest::newRow("unknown") << text("Unknown") << QStringList();
    QTest::newRow("digits only") << text("2019") << QStringList();
    // The slash separates before placeholders are looked for, so the two letters survive as
    // genres.
    QTest::newRow("n/a splits first") << text("N/A") << QStringList{"N", "A"};
    QTest::newRow("null and n/a pieces") << text("null | Comedy ; NULL") << QStringList{"Comedy"};
    QTest::newRow("spaced hyphen splits") << text("Action - Thriller") << QStringList{"Action", "Thriller"};
    QTest::newRow("tab hyphen tab splits") << text("Action\t-\tThriller") << QStringList{"Action", "Thriller"};
    QTest::newRow("plus, slash, bar") << text("Kids+Family/Animation|Music")
                                      << QStringList{"Kids", "Family", "Animation", "Music"};
    QTest::newRow("arabic comma and letters") << text("دراما، أكشن") << QStringList{"دراما", "أكشن"};
    // Blanks do not separate genres, so the three words stay together as one.
    QTest::newRow("brackets and quotes become blanks")
        << text("['Horror'] (Mystery) `Noir`") << QStringList{"Horror Mystery Noir"};
    // Duplicates are compared with their case: the second Drama is dropped, while drama counts as
    // another genre.
    QTest::newRow("letter case kept, both spellings") << text("Drama, drama, Drama") << QStringList{"Drama", "drama"};
    QTest::newRow("edge punctuation stripped") << text("...Action!!, --Crime--") << QStringList{"Action", "Crime"};
    QTest::newRow("inner white space folded") << text("Science \u00A0  Fiction") << QStringList{"Science Fiction"};
}

void TestMediaFilterUtils::genreTokens()
{
    QFETCH(OptText, input);
    QFETCH(QStringList, expected);
    QCOMPARE(extractGenreTokens(input), expected);
}

void TestMediaFilterUtils::languageCodes_data()
{
    QTest::addColumn<QList<OptText>>("values");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none, empty and blanks") << QList<OptText>{OptText(), text(""), text("  ")} << QStringList();
    // VOSTFR already gives FR, so the fr in the file name adds nothing.
    QTest::newRow("whole words") << QList<OptText>{text("VOSTFR"), text("Arabic"), text("(EN)"), text("movie.fr.mkv")}
                                 << QStringList{"FR", "AR", "EN"};
    QTest::newRow("hyphen separates") << QList<OptText>{text("English-dubbed")} << QStringList{"EN"};
    QTest::newRow("apostrophe joins") << QList<OptText>{text("l'arabe")} << QStringList();
    // Words are matched without regard to context, so an English "It" or "No" counts as a language
    // code.
    QTest::newRow("short ordinary words")
        << QList<OptText>{text("It"), text("No Time to Die")} << QStringList{"IT", "NO"};
    // The word "en" gives EN by itself, and Français is still recognised once its ç is dropped.
    QTest::newRow("cedilla dropped") << QList<OptText>{text("Film en Français")} << QStringList{"EN", "FR"};
    // GER gives DE, ita gives IT, deu repeats DE, spa gives ES and the last IT is a repeat, which
    // leaves DE, IT, ES.
    QTest::newRow("first occurrence keeps its place")
        << QList<OptText>{text("GER|ita"), text("deu_spa"), text("[IT]")} << QStringList{"DE", "IT", "ES"};
    QTest::newRow("digits removed inside a word")
        << QList<OptText>{text("en1"), text("2pt")} << QStringList{"EN", "PT"};
    QTest::newRow("every separator") << QList<OptText>{text("a[ru]b{tr}c:fa;ur,hi|nl/sv\\da_fi-pl.ro bg")}
                                     << QStringList{"RU", "TR", "FA", "UR", "HI", "NL",
                                                    "SV", "DA", "FI", "PL", "RO", "BG"};
}

void TestMediaFilterUtils::languageCodes()
{
    QFETCH(QList<OptText>, values);
    QFETCH(QStringList, expected);
    QCOMPARE(extractLanguageCodesFromValues(values), expected);
}

// AR, FR and EN lead in that order, and all other codes tested follow alphabetically.
void TestMediaFilterUtils::languageOrder()
{
    QStringList codes{"EN", "DE", "AR", "ES", "FR"};
    // The comparison gives a negative, zero or positive number, while the sort needs a strict
    // "comes before", hence the test for below zero.
    std::stable_sort(codes.begin(), codes.end(),
                     [](const QString &a, const QString &b) { return compareLanguageCodes(a, b) < 0; });
    QCOMPARE(codes, (QStringList{"AR", "FR", "EN", "DE", "ES"}));
    QVERIFY(compareLanguageCodes("AR", "FR") < 0);
    QVERIFY(compareLanguageCodes("EN", "AR") > 0);
    QVERIFY(compareLanguageCodes("ZH", "EN") > 0);
    // Alphabetically AA would come first, so this shows that the leading group outranks the
    // alphabet.
    QVERIFY(compareLanguageCodes("EN", "AA") < 0);
    QVERIFY(compareLanguageCodes("DE", "ES") < 0);
    QCOMPARE(compareLanguageCodes("KO", "KO"), 0);
    QCOMPARE(compareLanguageCodes("FR", "FR"), 0);
}

void TestMediaFilterUtils::storedLanguageCodesReadAsTheirText_data()
{
    // Stored bytes scanned as they are give the codes of the text they decode to, also where
    // non-ASCII characters lower-case to ASCII letters, break words, or the bytes are ill-formed.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("ascii") << QByteArray("The Movie [FR] (en) VOSTFR") << QStringList{"FR", "EN"};
    // The literal is split because a hex escape takes in every hex digit that follows, and the "a"
    // of "ais" is one. Other rows are split for the same reason.
    QTest::newRow("accents and arabic") << QByteArray("Film en Fran\xC3\xA7" "ais \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A")
                                        << QStringList{"EN", "FR"};
    // Reading İ as a plain i would turn this into "it" and give IT.
    QTest::newRow("dotted capital I is no letter") << QByteArray("\xC4\xB0t") << QStringList();
    QTest::newRow("kelvin sign lowers to k") << QByteArray("\xE2\x84\xAAo") << QStringList{"KO"};
    QTest::newRow("no-break and ideographic spaces break")
        << QByteArray("en\xC2\xA0" "fr\xE3\x80\x80" "de") << QStringList{"EN", "FR", "DE"};
    QTest::newRow("byte-order marks break") << QByteArray("\xEF\xBB\xBF" "en\xEF\xBB\xBF" "fr")
                                            << QStringList{"EN", "FR"};
    QTest::newRow("emoji joins") << QByteArray("e\xF0\x9F\x98\x80n") << QStringList{"EN"};
    // These two bytes are an overlong form of a space. They are ill-formed and must not separate,
    // so en and fr run together and match nothing.
    QTest::newRow("overlong space does not break") << QByteArray("en\xC0\xA0" "fr") << QStringList();
    // Decoded leniently, the first two bytes would be an "e" and the word would give EN.
    QTest::newRow("overlong letter is no letter") << QByteArray("\xC1\xA5n es") << QStringList{"ES"};
    QTest::newRow("encoded surrogate") << QByteArray("e\xED\xA0\x80n") << QStringList{"EN"};
    // A truncated sequence must not swallow the space after it, or fr would be lost, and the last
    // byte starts a sequence that the input never completes.
    QTest::newRow("truncated and stray bytes") << QByteArray("\x80" "en \xE2\x84 fr \xC3") << QStringList{"EN", "FR"};
}

// The decoded text is checked against the table first, then the byte scan against that result, so
// a failure shows which route went wrong.
void TestMediaFilterUtils::storedLanguageCodesReadAsTheirText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QStringList fromText;
    appendLanguageCodes(QString::fromUtf8(bytes), fromText);
    QCOMPARE(fromText, expected);
    QStringList scanned;
    // The length is passed explicitly, so the scan does not depend on a terminating zero.
    appendUtf8LanguageCodes(std::string_view(bytes.constData(), std::size_t(bytes.size())), scanned);
    QCOMPARE(scanned, fromText);
}

// The functions tested work on plain strings and bytes, so no application object is created.
QTEST_APPLESS_MAIN(TestMediaFilterUtils)
#include "tst_media_filter_utils.moc"
