#pragma once

#include <QByteArrayView>

#include <cstddef>

// Position of the first `needle` in `haystack` at or after `from`, or -1. An empty needle is
// found at `from`.
[[nodiscard]] qsizetype findBytes(QByteArrayView haystack, qsizetype from, QByteArrayView needle);

// The first `needle` (`length` bytes) in [from, to), or null; an empty needle is found at `from`.
// Sixteen positions at a time where the processor has SSE2 (the first and last needle bytes
// compared at once, the rest only where both match), else the C library's memmem.
[[nodiscard]] const char *findBytes(const char *from, const char *to, const char *needle, std::size_t length);
