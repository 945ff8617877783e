#include "platform/text/byte_search.h"

#include <cstring>

#if !defined(__GLIBC__)
#include <algorithm>
#include <functional>
#endif

qsizetype findBytes(QByteArrayView haystack, qsizetype from, QByteArrayView needle)
{
    if (from < 0 || from > haystack.size())
        return -1;
    if (needle.isEmpty())
        return from;
    const char *begin = haystack.data() + from;
    const auto length = size_t(haystack.size() - from);
#if defined(__GLIBC__)
    const void *hit = memmem(begin, length, needle.data(), size_t(needle.size()));
    return hit ? qsizetype(static_cast<const char *>(hit) - haystack.data()) : -1;
#else
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    const char *end = begin + length;
    const char *hit = std::search(begin, end, searcher);
    return hit == end ? -1 : qsizetype(hit - haystack.data());
#endif
}
