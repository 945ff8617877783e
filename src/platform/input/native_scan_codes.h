#pragma once

// Native scan codes of the keys the remote-control rules look at, turned into USB HID usages.
// X11 and Wayland report evdev codes plus 8; Windows reports set-1 scan codes with the extended
// bit as 0x100.

#include <QtGlobal>

enum class ScanCodeSet {
    None,  // the platform reports no usable scan codes (offscreen, tests)
    Evdev, // xcb, wayland
    Set1,  // windows
};

// The scan-code set of the running platform plugin.
[[nodiscard]] ScanCodeSet currentScanCodeSet();

// The HID usage (page << 16 | id) of a native scan code, 0 when the code is not in the table.
[[nodiscard]] quint32 hidUsageForScanCode(quint32 scanCode, ScanCodeSet set);
