#include "platform/input/native_scan_codes.h"

#include <QGuiApplication>

#include <array>
#include <utility>

namespace {

using Entry = std::pair<quint32, quint32>; // scan code, HID usage

// evdev code + 8, as xcb and wayland report them.
constexpr std::array kEvdev{
    Entry{1 + 8, 0x00070029},     // KEY_ESC
    Entry{14 + 8, 0x0007002A},    // KEY_BACKSPACE
    Entry{28 + 8, 0x00070028},    // KEY_ENTER
    Entry{57 + 8, 0x0007002C},    // KEY_SPACE
    Entry{96 + 8, 0x00070058},    // KEY_KPENTER
    Entry{103 + 8, 0x00070052},   // KEY_UP
    Entry{105 + 8, 0x00070050},   // KEY_LEFT
    Entry{106 + 8, 0x0007004F},   // KEY_RIGHT
    Entry{108 + 8, 0x00070051},   // KEY_DOWN
    Entry{158 + 8, 0x000C0224},   // KEY_BACK (AC Back)
    Entry{0x161 + 8, 0x00070077}, // KEY_SELECT
};

constexpr std::array kSet1{
    Entry{0x001, 0x00070029}, // Escape
    Entry{0x00E, 0x0007002A}, // Backspace
    Entry{0x01C, 0x00070028}, // Enter
    Entry{0x039, 0x0007002C}, // Space
    Entry{0x11C, 0x00070058}, // Numpad Enter
    Entry{0x148, 0x00070052}, // Up
    Entry{0x14B, 0x00070050}, // Left
    Entry{0x14D, 0x0007004F}, // Right
    Entry{0x150, 0x00070051}, // Down
    Entry{0x16A, 0x000C0224}, // Browser Back
};

template <std::size_t N>
quint32 lookUp(const std::array<Entry, N> &table, quint32 code)
{
    for (const auto &[scan, usage] : table) {
        if (scan == code)
            return usage;
    }
    return 0;
}

} // namespace

ScanCodeSet currentScanCodeSet()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")))
        return ScanCodeSet::Evdev;
    if (platform == QLatin1String("windows"))
        return ScanCodeSet::Set1;
    return ScanCodeSet::None;
}

quint32 hidUsageForScanCode(quint32 scanCode, ScanCodeSet set)
{
    if (scanCode == 0)
        return 0;
    switch (set) {
    case ScanCodeSet::Evdev: return lookUp(kEvdev, scanCode);
    case ScanCodeSet::Set1: return lookUp(kSet1, scanCode);
    case ScanCodeSet::None: break;
    }
    return 0;
}
