import QtQuick
import Orvane

// One drop-down field of the filter bar: coloured by focus and by whether it holds a value
// (any item but the first, its "all" item).
AppDropdownField {
    id: field

    readonly property bool hasValue: currentIndex > 0
    readonly property bool focusedLook: activeFocus || menuOpen
    readonly property color focusColor: "#91EDFF"

    showFocusBorder: false
    fillColor: Qt.rgba(1, 1, 1, 0.04)
    frameWidth: focusedLook ? 2 : 1
    frameColor: focusedLook ? focusColor
                            : hasValue ? Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.5)
                                       : Qt.rgba(1, 1, 1, 0.2)
    labelColor: focusedLook ? focusColor : hasValue ? Theme.primary : Theme.onSurfaceVariant
    labelBold: focusedLook || hasValue
    valueColor: focusedLook ? focusColor : "white"
    valueBold: focusedLook
    chevronColor: focusedLook ? focusColor : Theme.primary
    menuColor: "#1A1A1A"
}
