#pragma once

// The remote's key types as values of data-driven test tables.

#include "presentation/utils/tv_key_event.h"

#include <QMetaType>

Q_DECLARE_METATYPE(TvLogicalKey)
Q_DECLARE_METATYPE(TvKeyKind)
