#pragma once

#include <cstddef>

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <xmmintrin.h>
#endif

// Maps the pages of [data, data + bytes) for writing up front, in one call where the system
// can, rather than one fault per page as they are first written. Large buffers about to be
// filled at once pay far less this way. Only whole pages inside the range are touched, and
// nothing is written; where the system cannot, this does nothing.
void populatePagesForWriting(void *data, std::size_t bytes);

// Asks for the cache line holding `address` to be loaded for reading, ahead of its use; it never
// faults, whatever the address. Nothing where the compiler has no way to ask.
inline void prefetchForReading(const void *address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
    _mm_prefetch(static_cast<const char *>(address), _MM_HINT_T0);
#else
    (void)address;
#endif
}

// The same for a line about to be written.
inline void prefetchForWriting(void *address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address, 1);
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
    _mm_prefetch(static_cast<const char *>(address), _MM_HINT_T0);
#else
    (void)address;
#endif
}
