/*
 * Asks Linux to make the whole pages inside a buffer writable in advance, and does nothing where
 * that request is unavailable.
 */
#include "platform/system/memory_pages.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

void populatePagesForWriting(void *data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    if (!data || page == 0)
        return;
    char *const start = static_cast<char *>(data);
    // With 4096-byte pages, a start at 4100 gives lead 4092; of 10000 bytes 5908 remain, so length
    // is 4096, one page.
    const std::size_t lead = (page - reinterpret_cast<std::uintptr_t>(start) % page) % page;
    if (bytes <= lead)
        return;
    const std::size_t length = (bytes - lead) / page * page;
    if (length > 0)
        madvise(start + lead, length, MADV_POPULATE_WRITE); // a hint: failure is harmless
#else
    (void)data;
    (void)bytes;
#endif
}
