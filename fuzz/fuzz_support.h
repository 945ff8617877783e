#pragma once

// Shared by the fuzz targets: one QCoreApplication for the whole run (the readers use Qt's event
// loop and worker threads), input bytes as text, and waiting for a task.

#include "../tests/support/wait_or_throw.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

void ensureFuzzApplication();

inline QByteArray fuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

inline QString fuzzText(const uint8_t *data, size_t size) { return QString::fromUtf8(fuzzBytes(data, size)); }

// Waits for a task and rethrows its failure.
using TestSupport::waitOrThrow;
