#pragma once

#include <QByteArrayView>

// Position of the first `needle` in `haystack` at or after `from`, or -1. An empty needle is
// found at `from`. Uses the C library's memmem where it has one.
[[nodiscard]] qsizetype findBytes(QByteArrayView haystack, qsizetype from, QByteArrayView needle);
