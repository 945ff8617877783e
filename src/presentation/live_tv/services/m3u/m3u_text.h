#pragma once

// Characters and UTF-8 bytes as every stage of the playlist reader sees them.

#include <QChar>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <string_view>

namespace m3u_detail {

using std::size_t;

// ---- characters -------------------------------------------------------------------------------

// The trim of the whole system: white space and the byte-order mark.
inline bool isTrimmable(char16_t c)
{
    if (c < 0x80)
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    return c == 0xFEFF || QChar::isSpace(c);
}

inline QStringView trimView(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isTrimmable(s[b].unicode()))
        ++b;
    while (e > b && isTrimmable(s[e - 1].unicode()))
        --e;
    return s.sliced(b, e - b);
}

// What `\s` matches in an ECMAScript pattern.
inline bool isEcmaSpace(char16_t c)
{
    if (c < 0x80)
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
           || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

inline bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool isAsciiLower(char16_t c) { return c >= u'a' && c <= u'z'; }
inline bool isAsciiUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
inline char16_t asciiFold(char16_t c) { return isAsciiUpper(c) ? char16_t(c + 32) : c; }
// `\w` of an ECMAScript pattern.
inline bool isWordChar(char16_t c) { return isAsciiLower(c) || isAsciiUpper(c) || isAsciiDigit(c) || c == u'_'; }

inline bool isAscii(QStringView s)
{
    for (QChar c : s) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Equality with an ASCII lower-case key, ignoring ASCII case on the left.
inline bool equalsLowerKey(QStringView s, QLatin1StringView lowerKey)
{
    if (s.size() != lowerKey.size())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (asciiFold(s[i].unicode()) != char16_t(uchar(lowerKey.data()[i])))
            return false;
    }
    return true;
}

// ---- UTF-8 text ------------------------------------------------------------------------------

// Playlist lines are read as UTF-8 bytes, checked valid before any of these see them.
using Bytes = std::string_view;

inline int utf8Length(uchar lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

inline char32_t utf8At(const char *p, int length)
{
    const auto b = [p](int i) { return char32_t(uchar(p[i])); };
    switch (length) {
    case 1: return b(0);
    case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    }
}

// The trim and `\s` rules for a code point; beyond U+FFFF neither matches (as for the two
// surrogates of UTF-16).
inline bool isTrimmable32(char32_t c) { return c <= 0xFFFF && isTrimmable(char16_t(c)); }
inline bool isEcmaSpace32(char32_t c) { return c <= 0xFFFF && isEcmaSpace(char16_t(c)); }

inline bool isAsciiBlank(uchar b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

// The bytes of a trimmable or `\s` character beyond ASCII at `i`; 0 when none starts there.
int trimmableBeyondAscii(Bytes s, size_t i);
int ecmaSpaceBeyondAscii(Bytes s, size_t i);

// The bytes of a trimmable character at `i`; 0 when none starts there.
inline int trimmableAt(Bytes s, size_t i)
{
    const uchar b = uchar(s[i]);
    if (b < 0x80)
        return isAsciiBlank(b) ? 1 : 0;
    return trimmableBeyondAscii(s, i);
}

// The bytes of a character `\s` matches at `i`; 0 when none starts there.
inline int ecmaSpaceAt(Bytes s, size_t i)
{
    const uchar b = uchar(s[i]);
    if (b < 0x80)
        return isAsciiBlank(b) ? 1 : 0;
    return ecmaSpaceBeyondAscii(s, i);
}

inline size_t codePointStartBefore(Bytes s, size_t end, size_t floor)
{
    size_t start = end - 1;
    while (start > floor && (uchar(s[start]) & 0xC0) == 0x80)
        --start;
    return start;
}

inline Bytes trimBytes(Bytes s)
{
    // Most texts start and end with a visible ASCII character.
    if (s.empty() || (uchar(s.front()) - 0x21u < 0x5Fu && uchar(s.back()) - 0x21u < 0x5Fu))
        return s;
    size_t b = 0;
    size_t e = s.size();
    while (b < e) {
        const int n = trimmableAt(s, b);
        if (n == 0)
            break;
        b += size_t(n);
    }
    while (e > b) {
        const size_t start = codePointStartBefore(s, e, b);
        if (trimmableAt(s, start) == 0)
            break;
        e = start;
    }
    return s.substr(b, e - b);
}

inline QString textOf(Bytes s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

inline bool startsWithBytes(Bytes s, Bytes prefix) { return s.substr(0, prefix.size()) == prefix; }

// Equality with an ASCII lower-case key, ignoring ASCII case on the left.
inline bool equalsLowerKey(Bytes s, QLatin1StringView lowerKey)
{
    if (qsizetype(s.size()) != lowerKey.size())
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (asciiFold(uchar(s[i])) != char16_t(uchar(lowerKey.data()[i])))
            return false;
    }
    return true;
}

// The bytes of `s` that start with an ASCII lower-case prefix once lower-cased (the Kelvin sign
// lower-cases to "k"); 0 when it does not.
inline size_t loweredPrefixLength(Bytes s, QLatin1StringView prefix)
{
    size_t i = 0;
    for (qsizetype k = 0; k < prefix.size(); ++k) {
        if (i >= s.size())
            return 0;
        const char16_t want = char16_t(uchar(prefix.data()[k]));
        if (want == u'k' && s.substr(i, 3) == "\xE2\x84\xAA") {
            i += 3;
            continue;
        }
        if (asciiFold(uchar(s[i])) != want)
            return 0;
        ++i;
    }
    return i;
}

} // namespace m3u_detail
