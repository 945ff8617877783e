#pragma once

// A key event as the remote-control rules see it: its kind, the logical key with its label, the
// physical key as a USB HID usage and the produced character. Qt gives neither labels nor HID
// usages, so one table here maps Qt keys (and native scan codes) to them.

#include "platform/input/native_scan_codes.h"

#include <QString>
#include <Qt>

#include <optional>

class QKeyEvent;

enum class TvKeyKind { Down, Repeat, Up };

// The logical keys the rules name; every other key is `Other` and is known by its label.
enum class TvLogicalKey {
    Other,
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    Select,
    Enter,
    NumpadEnter,
    Space,
    GameButtonA,
    GameButtonB,
    MediaPlayPause,
    Escape,
    BrowserBack,
    GoBack,
    Backspace,
    Paste,
};

struct TvKeyEvent {
    TvKeyKind kind = TvKeyKind::Down;
    TvLogicalKey logicalKey = TvLogicalKey::Other;
    // The printed character, or the key's name for keys without one ("Arrow Up").
    QString label;
    // Usage page << 16 | usage id; 0 when unknown.
    quint32 physicalUsage = 0;
    QString character;
    // Shift, Control, Alt or Meta held. The keypad flag of Numpad Enter does not count.
    bool modifierHeld = false;
    // Control or Meta held (the paste shortcut's modifiers).
    bool commandHeld = false;

    // Press without auto-repeat: key down; press with auto-repeat: repeat; release without
    // auto-repeat: key up. A release with auto-repeat (X11 sends release/press pairs while a key
    // is held) gives no event.
    [[nodiscard]] static std::optional<TvKeyEvent> fromQt(const QKeyEvent &event);
    [[nodiscard]] static std::optional<TvKeyEvent> fromQt(bool pressed, int key, Qt::KeyboardModifiers modifiers,
                                                          bool autoRepeat, quint32 nativeScanCode, const QString &text,
                                                          ScanCodeSet scanCodes = currentScanCodeSet());
};

// The logical key and label of a Qt key (the keypad flag picks Numpad Enter).
struct TvLogicalKeyInfo {
    TvLogicalKey key = TvLogicalKey::Other;
    QString label;
};
[[nodiscard]] TvLogicalKeyInfo logicalKeyForQtKey(int qtKey, Qt::KeyboardModifiers modifiers);
// The HID usage of a Qt key where its position is known without a scan code; 0 otherwise.
[[nodiscard]] quint32 hidUsageForQtKey(int qtKey, Qt::KeyboardModifiers modifiers);
