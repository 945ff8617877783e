import QtQuick
import Orvane

// One drop-down field of the filter bar: coloured by focus and by whether it holds a value
// (any item but the first, its "all" item).
AppDropdownField {
    id: field

    readonly property bool hasValue: currentIndex > 0
    readonly property bool focusedLook: activeFocus || menuOpen
    readonly property color focusColor: Theme.focus

    showFocusBorder: false
    fillColor: Theme.alpha(Theme.light, 0.04)
    frameWidth: focusedLook ? 2 : 1
    frameColor: focusedLook ? focusColor
                            : hasValue ? Theme.alpha(Theme.primary, 0.5)
                                       : Theme.alpha(Theme.light, 0.2)
    labelColor: focusedLook ? focusColor : hasValue ? Theme.primary : Theme.onSurfaceVariant
    labelBold: focusedLook || hasValue
    valueColor: focusedLook ? focusColor : Theme.light
    valueBold: focusedLook
    chevronColor: focusedLook ? focusColor : Theme.primary
    menuColor: Theme.menuSurface
}
