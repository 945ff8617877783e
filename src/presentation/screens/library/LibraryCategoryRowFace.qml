import QtQuick
import Orvane

// The look of a category panel row (LibraryCategoryRow.qml): its state colours, the focus
// border, the icon and the name as a looping marquee while focused or selected.
Rectangle {
    id: face

    required property LibraryCategoryRow row

    radius: face.row.nav.panelRadius
    color: face.row.selected && face.row.tvFocused ? Theme.primary
         : face.row.selected ? Theme.alpha(Theme.primaryContainer, 0.56)
         : Theme.alpha(Theme.surfaceContainerHigh, face.row.tvFocused ? 0.5 : 0.28)
    border.width: face.row.tvFocused ? 2 : 1
    border.color: face.row.tvFocused ? Theme.focus : Theme.hairline
    Behavior on color { ColorAnimation { duration: 100 } }

    readonly property color textColor: face.row.selected && face.row.tvFocused ? Theme.onPrimary
                                      : face.row.selected ? Theme.onPrimaryContainer : Theme.onSurface
    AppIcon {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: face.row.nav.panelPaddingH
        anchors.verticalCenter: parent.verticalCenter
        name: face.row.nav.iconFor(face.row.categoryId, face.row.selected)
        size: face.row.nav.panelIconSize
        color: face.row.selected ? face.textColor : Theme.alpha(Theme.primary, 0.95)
    }
    LoopingMarqueeText {
        anchors.left: icon.right
        anchors.leftMargin: face.row.nav.panelPaddingH
        anchors.right: parent.right
        anchors.rightMargin: face.row.nav.panelPaddingH
        anchors.verticalCenter: parent.verticalCenter
        text: face.row.name
        color: face.textColor
        active: face.row.tvFocused || face.row.selected
        font.pixelSize: face.row.nav.panelFontSize
        font.weight: face.row.selected ? Font.Bold : Font.DemiBold
    }
}
