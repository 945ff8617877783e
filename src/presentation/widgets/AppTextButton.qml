import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The text button of the theme: tertiary bold label, the mode's height, insets and radius.
Button {
    id: control

    implicitHeight: Math.max(Theme.textButtonHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: Theme.textButtonPaddingH
    rightPadding: Theme.textButtonPaddingH
    topPadding: Theme.textButtonPaddingV
    bottomPadding: Theme.textButtonPaddingV
    font: Theme.labelLarge

    contentItem: Text {
        text: control.text
        font.family: control.font.family
        font.pixelSize: control.font.pixelSize
        font.weight: Font.Bold
        color: control.enabled ? Theme.tertiary : Theme.onSurfaceVariant
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitHeight: Theme.textButtonHeight
        radius: Theme.textButtonRadius
        color: control.down ? Theme.alpha(Theme.tertiary, 0.12) : "transparent"
    }
}
