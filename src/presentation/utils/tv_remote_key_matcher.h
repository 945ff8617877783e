#pragma once

// The remote-control key rules: which events mean a direction, OK, back, or a back that the
// platform's own back handling takes. Each rule looks at the logical key, the physical key and
// the label, because remotes report the same button in different ways. Pure functions.

#include "presentation/utils/tv_key_event.h"

#include <QString>
#include <QStringList>

enum class TvDirection { None, Up, Down, Left, Right };

namespace TvRemoteKeyMatcher {

[[nodiscard]] TvDirection directionForEvent(const TvKeyEvent &event);
// Callers pass key-down events only.
[[nodiscard]] bool isActivateEvent(const TvKeyEvent &event);
[[nodiscard]] bool isBackEvent(const TvKeyEvent &event);
[[nodiscard]] bool isPlatformPopBackEvent(const TvKeyEvent &event);

// The label trimmed, in lower case, runs of white space collapsed, with one blank before and
// after it ("Arrow Up" gives " arrow up "); empty for an empty label.
[[nodiscard]] QString normalizedKeyText(const QString &label);
// Plain substring search; the first match wins.
[[nodiscard]] bool containsAny(const QString &text, const QStringList &needles);

// The activation keys of the shortcut tables: Select, Enter, Numpad Enter, Space, Game Button A
// (without the label rules and without Media Play/Pause).
[[nodiscard]] bool isShortcutActivationKey(TvLogicalKey key);
[[nodiscard]] bool isArrowKey(TvLogicalKey key);

} // namespace TvRemoteKeyMatcher
