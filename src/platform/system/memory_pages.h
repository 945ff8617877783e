#pragma once

#include <cstddef>

// Maps the pages of [data, data + bytes) for writing up front, in one call where the system
// can, rather than one fault per page as they are first written. Large buffers about to be
// filled at once pay far less this way. Only whole pages inside the range are touched, and
// nothing is written; where the system cannot, this does nothing.
void populatePagesForWriting(void *data, std::size_t bytes);
