#pragma once

#include <QtGlobal>

#include <cstring>
#include <string_view>

// Whether every byte is below 0x80, 32 and then eight at a time.
inline bool isAsciiBytes(std::string_view text)
{
    const char *p = text.data();
    size_t n = text.size();
    for (; n >= 32; p += 32, n -= 32) {
        quint64 words[4];
        std::memcpy(words, p, 32);
        if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ULL)
            return false;
    }
    for (; n >= 8; p += 8, n -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; n > 0; ++p, --n) {
        if (uchar(*p) >= 0x80)
            return false;
    }
    return true;
}

// Whether any of the eight bytes of `word` is `byte`; it does not tell which one.
inline bool wordHasByte(quint64 word, char byte)
{
    constexpr quint64 ones = 0x0101010101010101ULL;
    const quint64 x = word ^ (ones * uchar(byte));
    return ((x - ones) & ~x & (ones << 7)) != 0;
}

// The index of the last `byte` in `text`, or npos; eight bytes at a time from the end.
inline size_t lastIndexOfByte(std::string_view text, char byte)
{
    size_t i = text.size();
    for (; i >= 8; i -= 8) {
        quint64 word;
        std::memcpy(&word, text.data() + i - 8, 8);
        if (wordHasByte(word, byte)) {
            for (size_t k = i; k-- > i - 8;) {
                if (text[k] == byte)
                    return k;
            }
        }
    }
    while (i-- > 0) {
        if (text[i] == byte)
            return i;
    }
    return std::string_view::npos;
}
