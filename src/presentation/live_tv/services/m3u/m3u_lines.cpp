#include "presentation/live_tv/services/m3u/m3u_lines.h"

#include "platform/text/ascii_bytes.h"

#include <cstring>
#include <string_view>

namespace m3u_detail {

[[gnu::noinline]] int trimmableBeyondAscii(Bytes s, size_t i)
{
    const int length = utf8Length(uchar(s[i]));
    return isTrimmable32(utf8At(s.data() + i, length)) ? length : 0;
}

[[gnu::noinline]] int ecmaSpaceBeyondAscii(Bytes s, size_t i)
{
    const int length = utf8Length(uchar(s[i]));
    return isEcmaSpace32(utf8At(s.data() + i, length)) ? length : 0;
}

namespace {

// The bytes of an attribute key: ASCII letters, digits, '_' and '-'.
constexpr std::array<bool, 256> kM3uKeyBytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    return table;
}();

inline bool isM3uKeyChar(uchar c) { return kM3uKeyBytes[c]; }

// The end of the run of key bytes from `from`, four at a time while it lasts.
inline size_t keyRunEnd(Bytes text, size_t from)
{
    const auto isKey = [&text](size_t at) { return isM3uKeyChar(uchar(text[at])); };
    size_t j = from;
    while (j + 4 <= text.size() && (isKey(j) & isKey(j + 1) & isKey(j + 2) & isKey(j + 3)))
        j += 4;
    while (j < text.size() && isKey(j))
        ++j;
    return j;
}

// Up to eight bytes from `p` as one word, in memory order.
inline quint64 wordOf(const char *p, size_t count)
{
    quint64 word = 0;
    std::memcpy(&word, p, count);
    return word;
}

// The same of key bytes, lower-cased: setting bit 5 lower-cases a letter and keeps a digit or
// '-' as it is ('_' becomes DEL, which no name holds).
inline quint64 foldedKeyWord(Bytes text, size_t at, size_t count)
{
    quint64 bit5 = 0;
    std::memset(&bit5, 0x20, count);
    return wordOf(text.data() + at, count) | bit5;
}

inline quint64 keyWord(std::string_view lower) { return wordOf(lower.data(), lower.size()); }

// The kept attribute a key (a run of key bytes) names, ignoring ASCII case, or -1.
int entryAttrOf(Bytes key)
{
    switch (key.size()) {
    case 4: return foldedKeyWord(key, 0, 4) == keyWord("name") ? attrName : -1;
    case 6: return foldedKeyWord(key, 0, 6) == keyWord("tvg-id") ? attrTvgId : -1;
    case 8: {
        const quint64 word = foldedKeyWord(key, 0, 8);
        return word == keyWord("tvg-name") ? attrTvgName : word == keyWord("tvg-logo") ? attrTvgLogo : -1;
    }
    case 11:
        return foldedKeyWord(key, 0, 8) == keyWord("group-ti") && foldedKeyWord(key, 8, 3) == keyWord("tle")
                   ? attrGroupTitle
                   : -1;
    default: return -1;
    }
}

// Quotes in the attribute text of real playlists are not always balanced: a value may hold an
// escaped quote (\") or a stray one, and a quote may be missing. A quote opens a value only
// right after "=" (blanks allowed), and closes it only when it is not escaped and what follows
// ends the value: the end, a blank, a comma or the next key=. Double and single quotes both
// delimit values.
inline bool isQuoteChar(char c) { return c == '"' || c == '\''; }

// Skips the characters `\s` matches from `i`.
inline size_t skipEcmaSpaces(Bytes s, size_t i)
{
    while (i < s.size()) {
        const int n = ecmaSpaceAt(s, i);
        if (n == 0)
            break;
        i += size_t(n);
    }
    return i;
}

} // namespace

bool closesValue(Bytes text, size_t q)
{
    if (q > 0 && text[q - 1] == '\\')
        return false;
    const size_t n = text.size();
    const size_t i = q + 1;
    if (i >= n)
        return true;
    if (text[i] == ',' || ecmaSpaceAt(text, i) > 0)
        return true;
    size_t j = keyRunEnd(text, i);
    if (j == i)
        return false;
    j = skipEcmaSpaces(text, j);
    return j < n && text[j] == '=';
}

namespace {

// Two passes in the manner of the patterns ([A-Za-z0-9_-]+)\s*=\s*"([^"]*)" and
// ([A-Za-z0-9_-]+)\s*=\s*([^",\s]+), each taking every match from left to right, with the quote
// rule above. A failed match at the start of a key run fails at every later start inside the
// run as well, so the scan skips the run.
// Calls `matchValue(keyStart, keyEnd, valueStart)` for every key run followed by "=" (blanks
// around it allowed); `matchValue` returns where the scan goes on, or kNoPosition when the value
// does not match, in which case the scan skips the key run.
template <typename MatchValue>
void scanM3uKeyValues(Bytes text, MatchValue matchValue)
{
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        if (!isM3uKeyChar(uchar(text[i]))) {
            ++i;
            continue;
        }
        const size_t j = keyRunEnd(text, i + 1);
        size_t k = skipEcmaSpaces(text, j);
        if (k < n && text[k] == '=') {
            k = skipEcmaSpaces(text, k + 1);
            const size_t next = matchValue(i, j, k);
            if (next != kNoPosition) {
                i = next;
                continue;
            }
        }
        i = j;
    }
}

} // namespace

// The unquoted pass only fills attributes still missing: when none that is read is, it cannot
// change what the entry sees.
bool lacksAttributes(const EntryAttrs &attributes, bool needName)
{
    bool missing = needName && !attributes[attrName] && !attributes[attrTvgName];
    for (int a = 0; a < attrName; ++a)
        missing = missing || !attributes.values[a];
    return missing;
}

// `needName`: the title is empty, so "name" is read when "tvg-name" is missing. `closer` is
// that of the text, or of a text that `text` is the beginning of up to a comma.
void parseM3uAttributes(Bytes text, EntryAttrs &out, bool needName, QuoteCloser &closer)
{
    const size_t n = text.size();
    // Quoted pass.
    scanM3uKeyValues(text, [&](size_t keyStart, size_t keyEnd, size_t k) -> size_t {
        if (k >= n || !isQuoteChar(text[k]))
            return kNoPosition;
        const size_t close = closer.find(text[k], k + 1, n);
        if (close == kNoPosition)
            return kNoPosition;
        const int attr = entryAttrOf(text.substr(keyStart, keyEnd - keyStart));
        if (attr >= 0)
            out.values[attr] = trimBytes(text.substr(k + 1, close - k - 1));
        return close + 1;
    });
    if (!lacksAttributes(out, needName))
        return;
    scanM3uKeyValues(text, [&](size_t keyStart, size_t keyEnd, size_t k) -> size_t {
        size_t v = k;
        while (v < n) {
            const char c = text[v];
            if (c == '"' || c == ',' || ecmaSpaceAt(text, v) > 0)
                break;
            v += size_t(utf8Length(uchar(c)));
        }
        if (v == k)
            return kNoPosition;
        const int attr = entryAttrOf(text.substr(keyStart, keyEnd - keyStart));
        if (attr >= 0 && !out.values[attr])
            out.values[attr] = text.substr(k, v - k);
        return v;
    });
}

namespace {

// The first ',', '"' or '\'' at or after `from`; npos when none.
size_t findCommaOrQuote(Bytes text, size_t from)
{
    const size_t n = text.size();
    size_t i = from;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, text.data() + i, 8);
        if (wordHasByte(word, ',') | wordHasByte(word, '"') | wordHasByte(word, '\''))
            break;
    }
    for (; i < n; ++i) {
        const char c = text[i];
        if (c == ',' || isQuoteChar(c))
            return i;
    }
    return Bytes::npos;
}

// Whether the last character before `at` that `\s` does not match is "=".
bool followsEquals(Bytes text, size_t at)
{
    while (at > 0) {
        const size_t start = codePointStartBefore(text, at, 0);
        if (ecmaSpaceAt(text, start) == 0)
            return text[start] == '=';
        at = start;
    }
    return false;
}

} // namespace

// The comma that ends the attribute text: the first one outside a quoted value (quote rule
// above). When a value's quote never closes, the first comma after that quote. `closer` is the
// text's.
size_t findUnquotedComma(Bytes text, QuoteCloser &closer)
{
    for (size_t i = 0;;) {
        const size_t at = findCommaOrQuote(text, i);
        if (at == Bytes::npos || text[at] == ',')
            return at;
        if (!followsEquals(text, at)) {
            i = at + 1;
            continue;
        }
        const size_t close = closer.find(text[at], at + 1);
        if (close == kNoPosition)
            return text.find(',', at + 1);
        i = close + 1;
    }
}

// Reads the usual shape of an entry's text after "#EXTINF:" in one pass: a duration (key bytes
// and dots), then key="value" pairs, each after one space, then the comma and the title, or
// the end. Only double quotes, no blanks around "=", and each value's first quote after its
// opening one closes it, followed by a space, the comma or the end (and not escaped). On such a
// text both passes above read these values and find this comma; false for any other text,
// which they read instead. `comma` is npos when there is none.
bool readUsualAttributes(Bytes body, EntryAttrs &out, size_t &comma)
{
    const size_t n = body.size();
    size_t i = 0;
    while (i < n && (isM3uKeyChar(uchar(body[i])) || body[i] == '.'))
        ++i;
    for (;;) {
        if (i == n || body[i] == ',') {
            comma = i == n ? Bytes::npos : i;
            return true;
        }
        if (body[i] != ' ')
            return false;
        const size_t keyStart = ++i;
        i = keyRunEnd(body, keyStart);
        if (i == keyStart || i + 2 >= n || body[i] != '=' || body[i + 1] != '"')
            return false;
        const size_t open = i + 1;
        const void *quote = std::memchr(body.data() + open + 1, '"', n - open - 1);
        if (!quote)
            return false;
        const size_t close = size_t(static_cast<const char *>(quote) - body.data());
        if (body[close - 1] == '\\' || (close + 1 < n && body[close + 1] != ' ' && body[close + 1] != ','))
            return false;
        const int attr = entryAttrOf(body.substr(keyStart, i - keyStart));
        if (attr >= 0)
            out.values[attr] = trimBytes(body.substr(open + 1, close - open - 1));
        i = close + 1;
    }
}

// `t` is trimmed.
std::optional<HeaderOption> parseInlineHeaderDirective(Bytes t)
{
    if (t.empty() || t.front() != '#')
        return std::nullopt;
    size_t prefix = loweredPrefixLength(t, QLatin1StringView("#extvlcopt:"));
    if (prefix == 0)
        prefix = loweredPrefixLength(t, QLatin1StringView("#kodiprop:"));
    if (prefix == 0)
        return std::nullopt;
    const Bytes rest = t.substr(prefix);
    const size_t eq = rest.find('=');
    if (eq == Bytes::npos || eq < 1)
        return std::nullopt;
    const Bytes optionBytes = trimBytes(rest.substr(0, eq));
    const Bytes value = trimBytes(rest.substr(eq + 1));
    if (value.empty())
        return std::nullopt;
    const auto is = [&optionBytes](const char *name) {
        if (isAsciiBytes(optionBytes))
            return equalsLowerKey(optionBytes, QLatin1StringView(name));
        // Lower-cased in full: a few letters outside ASCII lower-case into it.
        return textOf(optionBytes).toLower() == QLatin1StringView(name);
    };
    static const QString userAgent = QStringLiteral("User-Agent");
    static const QString referer = QStringLiteral("Referer");
    static const QString origin = QStringLiteral("Origin");
    const QString *header = nullptr;
    if (is("http-user-agent") || is("http_user_agent"))
        header = &userAgent;
    else if (is("http-referrer") || is("http_referrer") || is("http-referer"))
        header = &referer;
    else if (is("http-origin") || is("http_origin"))
        header = &origin;
    else
        return std::nullopt;
    return HeaderOption{*header, textOf(value)};
}

} // namespace m3u_detail
