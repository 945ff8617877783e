#pragma once

#include <QString>

// Shared fixtures: support/scripted_http_server.h (a scripted HTTP server on 127.0.0.1) and
// support/temp_folder.h (a temporary folder for stores). Time in tests comes from VirtualClock
// (platform/async/clock.h).

// Paths for tests: the project root and the shared real-world test data beside it.
namespace TestSupport {
[[nodiscard]] inline QString sourceDir() { return QStringLiteral(ORVANE_SOURCE_DIR); }
[[nodiscard]] inline QString testDataDir() { return QStringLiteral(ORVANE_TESTDATA_DIR); }
} // namespace TestSupport
