/*
 * Builds the time-out error's text from the limit: 15s gives "15000 ms".
 */
#include "platform/async/with_timeout.h"

#include <string>

OperationTimeoutError::OperationTimeoutError(std::chrono::milliseconds timeout)
    : std::runtime_error("Operation timed out after " + std::to_string(timeout.count()) + " ms")
    , m_timeout(timeout)
{}
