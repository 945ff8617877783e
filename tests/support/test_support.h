#pragma once

#include <QString>

// Paths for tests: the project root and the shared real-world test data beside it.
namespace TestSupport {
[[nodiscard]] inline QString sourceDir() { return QStringLiteral(ORVANE_SOURCE_DIR); }
[[nodiscard]] inline QString testDataDir() { return QStringLiteral(ORVANE_TESTDATA_DIR); }
} // namespace TestSupport
