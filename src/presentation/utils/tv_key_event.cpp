/*
 * Turns Qt key presses and releases into the events that the remote-control rules read. The
 * QKeyEvent overload of fromQt unpacks its event for the longer one, which asks logicalKeyForQtKey
 * for the key and label. The physical usage comes from the native scan code first and from the Qt
 * key only when that gives 0. Both key lookups consult the constant table before their own ranges.
 */
#include "presentation/utils/tv_key_event.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <array>

namespace {

struct KeyRow {
    int qtKey;
    TvLogicalKey key;
    const char *label;
    quint32 usage;
};

// Qt's Key_Enter is the keypad's Enter; Key_Back is the browser/system back key.
constexpr std::array kKeys{
    KeyRow{Qt::Key_Up, TvLogicalKey::ArrowUp, "Arrow Up", 0x00070052},
    KeyRow{Qt::Key_Down, TvLogicalKey::ArrowDown, "Arrow Down", 0x00070051},
    KeyRow{Qt::Key_Left, TvLogicalKey::ArrowLeft, "Arrow Left", 0x00070050},
    KeyRow{Qt::Key_Right, TvLogicalKey::ArrowRight, "Arrow Right", 0x0007004F},
    KeyRow{Qt::Key_Select, TvLogicalKey::Select, "Select", 0x00070077},
    KeyRow{Qt::Key_Return, TvLogicalKey::Enter, "Enter", 0x00070028},
    KeyRow{Qt::Key_Enter, TvLogicalKey::NumpadEnter, "Numpad Enter", 0x00070058},
    KeyRow{Qt::Key_Space, TvLogicalKey::Space, " ", 0x0007002C},
    KeyRow{Qt::Key_MediaTogglePlayPause, TvLogicalKey::MediaPlayPause, "Media Play Pause", 0},
    KeyRow{Qt::Key_Escape, TvLogicalKey::Escape, "Escape", 0x00070029},
    KeyRow{Qt::Key_Back, TvLogicalKey::BrowserBack, "Browser Back", 0x000C0224},
    KeyRow{Qt::Key_Backspace, TvLogicalKey::Backspace, "Backspace", 0x0007002A},
    KeyRow{Qt::Key_Paste, TvLogicalKey::Paste, "Paste", 0x0007007D},
};

// Null when the key has no row; otherwise the pointer is into the constant table and stays valid.
const KeyRow *rowFor(int qtKey)
{
    for (const KeyRow &row : kKeys) {
        if (row.qtKey == qtKey)
            return &row;
    }
    return nullptr;
}

// Below 0x01000000 Qt key codes are Unicode code points; named keys such as Escape start there.
// Space (0x20) is left out because it has a row.
bool isPrintableKey(int qtKey) { return qtKey > 0x20 && qtKey < 0x01000000; }

} // namespace

TvLogicalKeyInfo logicalKeyForQtKey(int qtKey, Qt::KeyboardModifiers /*modifiers*/)
{
    if (const KeyRow *row = rowFor(qtKey))
        return {row->key, QString::fromLatin1(row->label)};
    if (isPrintableKey(qtKey)) {
        const char32_t code = char32_t(qtKey);
        return {TvLogicalKey::Other, QString::fromUcs4(&code, 1)};
    }
    if (qtKey == 0 || qtKey == Qt::Key_unknown)
        return {TvLogicalKey::Other, QString()};
    // PortableText is not translated, so the label does not change with the user's language.
    return {TvLogicalKey::Other, QKeySequence(qtKey).toString(QKeySequence::PortableText)};
}

quint32 hidUsageForQtKey(int qtKey, Qt::KeyboardModifiers /*modifiers*/)
{
    // A row with usage 0 (Media Play Pause) ends the search here as unknown.
    if (const KeyRow *row = rowFor(qtKey))
        return row->usage;
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 0x00070004 + quint32(qtKey - Qt::Key_A);
    // HID puts 0 after 9, while Qt puts it before 1, so 0 needs its own case. Key_5 gives
    // 0x0007001E + 4 = 0x00070022.
    if (qtKey >= Qt::Key_1 && qtKey <= Qt::Key_9)
        return 0x0007001E + quint32(qtKey - Qt::Key_1);
    if (qtKey == Qt::Key_0)
        return 0x00070027;
    return 0;
}

std::optional<TvKeyEvent> TvKeyEvent::fromQt(bool pressed, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat,
                                             quint32 nativeScanCode, const QString &text, ScanCodeSet scanCodes)
{
    if (!pressed && autoRepeat)
        return std::nullopt;
    TvKeyEvent event;
    event.kind = !pressed ? TvKeyKind::Up : autoRepeat ? TvKeyKind::Repeat : TvKeyKind::Down;
    const TvLogicalKeyInfo info = logicalKeyForQtKey(key, modifiers);
    event.logicalKey = info.key;
    event.label = info.label;
    event.physicalUsage = hidUsageForScanCode(nativeScanCode, scanCodes);
    // The Qt key follows the keyboard layout, not the position, so it is only the second choice.
    if (event.physicalUsage == 0)
        event.physicalUsage = hidUsageForQtKey(key, modifiers);
    event.character = text;
    event.modifierHeld =
        (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    event.commandHeld = (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
    return event;
}

std::optional<TvKeyEvent> TvKeyEvent::fromQt(const QKeyEvent &event)
{
    // Every type but KeyPress counts as a release, so pass only key press and key release events.
    return fromQt(event.type() == QEvent::KeyPress, event.key(), event.modifiers(), event.isAutoRepeat(),
                  event.nativeScanCode(), event.text());
}
