#include "presentation/utils/media_filter_utils.h"

#include "core/utils/text_utils.h"

#include <QHash>

#include <array>
#include <initializer_list>
#include <string_view>

namespace {

// White space as a JavaScript regular expression's \s sees it.
bool isEcmaSpace(char16_t c)
{
    if (c == u' ' || (c >= u'\t' && c <= u'\r'))
        return true;
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
           || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// A word character of \b outside Unicode mode.
bool isAsciiWordChar(char16_t c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == u'_'; }

// Characters a filter token keeps at its ends: ASCII letters and digits and the Arabic block.
bool isTokenEdgeChar(char16_t c) { return isAsciiLetter(c) || isAsciiDigit(c) || (c >= 0x0600 && c <= 0x06FF); }

bool isBlank(const std::optional<QString> &text) { return !text || trimText(*text).isEmpty(); }

void addUnique(QStringList &set, const QString &value)
{
    if (!set.contains(value))
        set.append(value);
}

// Trims, drops leading and trailing runs of characters that are not letters or digits, and
// folds inner white space to single blanks.
QString cleanFilterToken(const QString &raw)
{
    const QString text = trimText(raw);
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && !isTokenEdgeChar(text.at(start).unicode()))
        ++start;
    while (end > start && !isTokenEdgeChar(text.at(end - 1).unicode()))
        --end;
    QString out;
    out.reserve(end - start);
    bool inSpace = false;
    for (qsizetype i = start; i < end; ++i) {
        const QChar c = text.at(i);
        if (isEcmaSpace(c.unicode())) {
            inSpace = true;
            continue;
        }
        if (inSpace && !out.isEmpty())
            out.append(u' ');
        inSpace = false;
        out.append(c);
    }
    return trimText(out);
}

bool isMeaningfulFilterToken(const QString &token)
{
    if (token.isEmpty())
        return false;
    const QString lower = lowerText(token);
    if (lower == u"unknown" || lower == u"n/a" || lower == u"null")
        return false;
    for (const QChar c : token) {
        if (!isAsciiDigit(c.unicode()))
            return true;
    }
    return false;
}

void addIfMeaningful(QStringList &set, const QString &raw)
{
    const QString token = cleanFilterToken(raw);
    if (isMeaningfulFilterToken(token))
        addUnique(set, token);
}

// Values of every "name": "..." pair, in order.
void addNamePairValues(const QString &text, QStringList &out)
{
    static const QString key = QStringLiteral("\"name\"");
    const qsizetype n = text.size();
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(key, from);
        if (at < 0)
            return;
        qsizetype i = at + key.size();
        while (i < n && isEcmaSpace(text.at(i).unicode()))
            ++i;
        bool matched = false;
        if (i < n && text.at(i) == u':') {
            ++i;
            while (i < n && isEcmaSpace(text.at(i).unicode()))
                ++i;
            if (i < n && text.at(i) == u'"') {
                const qsizetype valueStart = i + 1;
                const qsizetype close = text.indexOf(u'"', valueStart);
                if (close > valueStart) {
                    addIfMeaningful(out, text.mid(valueStart, close - valueStart));
                    from = close + 1;
                    matched = true;
                }
            }
        }
        if (!matched)
            from = at + 1;
    }
}

// Length of the separator alternative that starts exactly at p, or 0.
qsizetype separatorAlternativeAt(const QString &s, qsizetype p)
{
    const qsizetype n = s.size();
    if (p >= n)
        return 0;
    const char16_t c = s.at(p).unicode();
    switch (c) {
    case u',':
    case u'/':
    case u'|':
    case u';':
    case u'&':
    case u'+':
    case 0x060C: return 1;
    default: break;
    }
    const auto lowerAscii = [&](qsizetype i) {
        const char16_t ch = s.at(i).unicode();
        return (ch >= u'A' && ch <= u'Z') ? char16_t(ch + 32) : ch;
    };
    if (p + 5 <= n && c == u' ' && lowerAscii(p + 1) == u'a' && lowerAscii(p + 2) == u'n' && lowerAscii(p + 3) == u'd'
        && s.at(p + 4) == u' ')
        return 5;
    if (p + 3 <= n && isEcmaSpace(c) && s.at(p + 1) == u'-' && isEcmaSpace(s.at(p + 2).unicode()))
        return 3;
    return 0;
}

// Length of a separator match (with the white space around it) starting at i, or 0. The
// leading white space gives characters back one by one, as a backtracking matcher would.
qsizetype separatorMatchAt(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    qsizetype k = i;
    while (k < n && isEcmaSpace(s.at(k).unicode()))
        ++k;
    for (qsizetype p = k; p >= i; --p) {
        const qsizetype length = separatorAlternativeAt(s, p);
        if (length == 0)
            continue;
        qsizetype end = p + length;
        while (end < n && isEcmaSpace(s.at(end).unicode()))
            ++end;
        return end - i;
    }
    return 0;
}

QStringList splitGenreText(const QString &s)
{
    QStringList pieces;
    qsizetype last = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype length = separatorMatchAt(s, i);
        if (length == 0) {
            ++i;
            continue;
        }
        pieces.append(s.mid(last, i - last));
        i += length;
        last = i;
    }
    pieces.append(s.mid(last));
    return pieces;
}

const QHash<QString, QString> &languageAliases()
{
    static const QHash<QString, QString> table = [] {
        struct Row {
            const char *code;
            std::initializer_list<const char *> aliases;
        };
        const std::array rows{
            Row{"AR", {"ar", "ara", "arabic", "arab"}},
            Row{"EN", {"en", "eng", "english"}},
            Row{"FR", {"fr", "fra", "fre", "french", "franais", "vf", "vostfr"}},
            Row{"ES", {"es", "spa", "spanish"}},
            Row{"DE", {"de", "deu", "ger", "german"}},
            Row{"IT", {"it", "ita", "italian"}},
            Row{"PT", {"pt", "por", "portuguese"}},
            Row{"RU", {"ru", "rus", "russian"}},
            Row{"TR", {"tr", "tur", "turkish"}},
            Row{"FA", {"fa", "fas", "per", "farsi"}},
            Row{"UR", {"ur", "urd"}},
            Row{"HI", {"hi", "hin", "hindi"}},
            Row{"NL", {"nl", "nld", "dut", "dutch"}},
            Row{"SV", {"sv", "swe", "swedish"}},
            Row{"NO", {"no", "nor", "norwegian"}},
            Row{"DA", {"da", "dan"}},
            Row{"FI", {"fi", "fin"}},
            Row{"PL", {"pl", "pol"}},
            Row{"RO", {"ro", "ron", "rum"}},
            Row{"BG", {"bg", "bul"}},
            Row{"EL", {"el", "ell", "gre"}},
            Row{"HE", {"he", "heb"}},
            Row{"ZH", {"zh", "zho", "chi", "chinese"}},
            Row{"JA", {"ja", "jpn", "japanese"}},
            Row{"KO", {"ko", "kor", "korean"}},
            Row{"TH", {"th", "tha"}},
            Row{"ID", {"id", "ind", "indonesian"}},
            Row{"MS", {"ms", "may", "msa", "malay"}},
            Row{"VI", {"vi", "vie"}},
        };
        QHash<QString, QString> map;
        for (const Row &row : rows) {
            for (const char *alias : row.aliases)
                map.insert(QString::fromLatin1(alias), QString::fromLatin1(row.code));
        }
        return map;
    }();
    return table;
}

// Aliases are at most this many letters; longer words are no alias.
constexpr int kLongestAlias = 12;

quint64 aliasKey(const QString &alias)
{
    quint64 key = 0;
    for (const QChar c : alias)
        key = key * 27 + quint64(c.unicode() - u'a' + 1);
    return key;
}

// The aliases by their packed key.
const QHash<quint64, QString> &languageAliasKeys()
{
    static const QHash<quint64, QString> table = [] {
        QHash<quint64, QString> keys;
        const QHash<QString, QString> &names = languageAliases();
        for (auto it = names.constBegin(); it != names.constEnd(); ++it)
            keys.insert(aliasKey(it.key()), it.value());
        return keys;
    }();
    return table;
}

bool isLanguageWordBreak(char16_t c)
{
    // ASCII by table: the punctuation below and the white space of \s.
    static constexpr std::array<bool, 128> ascii = [] {
        std::array<bool, 128> table{};
        for (const char ch : std::string_view("[](){}:;,|/\\_-. \t\n\v\f\r"))
            table[static_cast<unsigned char>(ch)] = true;
        return table;
    }();
    if (c < 0x80)
        return ascii[c];
    return isEcmaSpace(c);
}

int languagePriority(const QString &code)
{
    if (code == u"AR")
        return 0;
    if (code == u"FR")
        return 1;
    if (code == u"EN")
        return 2;
    return -1;
}

} // namespace

QStringList extractYearTokens(const std::optional<QString> &text)
{
    QStringList years;
    if (isBlank(text))
        return years;
    const QString &s = *text;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i + 4 <= n; ++i) {
        if (i > 0 && isAsciiWordChar(s.at(i - 1).unicode()))
            continue;
        if (i + 4 < n && isAsciiWordChar(s.at(i + 4).unicode()))
            continue;
        const char16_t a = s.at(i).unicode();
        const char16_t b = s.at(i + 1).unicode();
        const char16_t c = s.at(i + 2).unicode();
        const char16_t d = s.at(i + 3).unicode();
        if (!isAsciiDigit(c) || !isAsciiDigit(d))
            continue;
        const bool nineteen = a == u'1' && b == u'9';
        const bool twenty = a == u'2' && b == u'0' && c <= u'3';
        if (nineteen || twenty) {
            addUnique(years, s.mid(i, 4));
            i += 3;
        }
    }
    return years;
}

QStringList extractGenreTokens(const std::optional<QString> &text)
{
    QStringList genres;
    if (isBlank(text))
        return genres;
    const QString trimmed = trimText(*text);
    addNamePairValues(trimmed, genres);

    QString flattened = trimmed;
    for (QChar &c : flattened) {
        switch (c.unicode()) {
        case u'[':
        case u']':
        case u'(':
        case u')':
        case u'{':
        case u'}':
        case u'"':
        case u'\'':
        case u'`': c = u' '; break;
        default: break;
        }
    }
    for (const QString &piece : splitGenreText(flattened))
        addIfMeaningful(genres, piece);
    return genres;
}

void appendLanguageCodes(QStringView text, QStringList &codes)
{
    const auto &aliases = languageAliasKeys();
    // One pass, lower-casing as it goes: words of ASCII letters packed into one key.
    quint64 key = 0;
    int length = 0;
    const auto flush = [&] {
        if (length > 0 && length <= kLongestAlias) {
            if (const auto it = aliases.constFind(key); it != aliases.constEnd())
                addUnique(codes, it.value());
        }
        key = 0;
        length = 0;
    };
    for (const QChar c : text) {
        char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            u = char16_t(u + 32);
        else if (u >= 0x80)
            u = QChar::toLower(u);
        if (isLanguageWordBreak(u)) {
            flush();
        } else if (u >= u'a' && u <= u'z') {
            if (++length <= kLongestAlias)
                key = key * 27 + quint64(u - u'a' + 1);
        }
    }
    flush();
}

QStringList extractLanguageCodesFromValues(const QList<std::optional<QString>> &values)
{
    QStringList codes;
    for (const std::optional<QString> &value : values) {
        if (value)
            appendLanguageCodes(*value, codes);
    }
    return codes;
}

int compareLanguageCodes(const QString &a, const QString &b)
{
    const int pa = languagePriority(a);
    const int pb = languagePriority(b);
    if (pa >= 0 && pb >= 0)
        return pa - pb;
    if (pa >= 0)
        return -1;
    if (pb >= 0)
        return 1;
    return a.compare(b);
}
