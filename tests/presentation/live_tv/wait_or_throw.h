#pragma once

#include "support/wait_or_throw.h"

namespace LiveTvTest {

using TestSupport::waitOrThrow;

} // namespace LiveTvTest
