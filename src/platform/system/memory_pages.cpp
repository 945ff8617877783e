#include "platform/system/memory_pages.h"

#include <cstdint>

#if defined(Q_OS_LINUX) || defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

void populatePagesForWriting(void *data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    if (!data || page == 0 || bytes < page)
        return;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE); // a hint: failure is harmless
#else
    (void)data;
    (void)bytes;
#endif
}
