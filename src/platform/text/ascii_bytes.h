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
