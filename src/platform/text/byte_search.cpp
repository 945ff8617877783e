/*
 * Finds the first occurrence of a byte string, choosing the method by needle length and platform.
 * Empty, oversized and one-byte needles are settled first; longer ones go through the SSE2 filter
 * where it is built in, and the library search handles what remains. The index-based overload
 * checks its start, then converts the resulting pointer back to an offset.
 */
#include "platform/text/byte_search.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if !defined(__GLIBC__)
#include <algorithm>
#include <functional>
#endif

namespace {

const char *libraryFind(const char *from, const char *to, const char *needle, std::size_t length)
{
#if defined(__GLIBC__)
    return static_cast<const char *>(memmem(from, std::size_t(to - from), needle, length));
#else
    const std::boyer_moore_horspool_searcher searcher(needle, needle + length);
    const char *hit = std::search(from, to, searcher);
    return hit == to ? nullptr : hit;
#endif
}

} // namespace

const char *findBytes(const char *from, const char *to, const char *needle, std::size_t length)
{
    if (length == 0)
        return from;
    if (to - from < std::ptrdiff_t(length))
        return nullptr;
    // memchr starts much faster than memmem: a one-letter query calls it once per row.
    if (length == 1)
        return static_cast<const char *>(memchr(from, needle[0], std::size_t(to - from)));
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[length - 1]);
    // With a 3-byte needle a block needs 18 bytes: the second load starts 2 bytes in and reads 16,
    // so neither load passes `to`.
    const char *start = from;
    // Blocks of 16 candidate starts whose last needle byte still lies inside the haystack.
    for (; to - start >= std::ptrdiff_t(length - 1 + 16); start += 16) {
        const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i *>(start));
        const __m128i lasts = _mm_loadu_si128(reinterpret_cast<const __m128i *>(start + length - 1));
        // Bit i is set when the first needle byte matches at start + i and the last one at start +
        // i + length - 1.
        auto mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(firsts, first), _mm_cmpeq_epi8(lasts, last))));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            if (length == 2 || std::memcmp(start + bit + 1, needle + 1, length - 2) == 0)
                return start + bit;
            // Drops the lowest set bit; trying candidates in ascending order makes the first full
            // match the leftmost.
            mask &= mask - 1;
        }
    }
    // Every start before this point has been ruled out, so only the tail is searched.
    return libraryFind(start, to, needle, length);
#else
    return libraryFind(from, to, needle, length);
#endif
}

qsizetype findBytes(QByteArrayView haystack, qsizetype from, QByteArrayView needle)
{
    // A start equal to the size is allowed, since an empty needle is found there.
    if (from < 0 || from > haystack.size())
        return -1;
    const char *begin = haystack.data();
    const char *hit = findBytes(begin + from, begin + haystack.size(), needle.data(), std::size_t(needle.size()));
    return hit ? qsizetype(hit - begin) : -1;
}
