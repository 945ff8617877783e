import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The filled button of the theme: primary with on-primary text, the mode's height, insets and
// radius; an optional icon before the text.
Button {
    id: control

    property string iconName
    property color fillColor: Theme.primary
    property color contentColor: Theme.onPrimary
    readonly property color labelColor: enabled ? contentColor : Theme.onSurfaceVariant

    implicitHeight: Math.max(Theme.buttonHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: Theme.buttonPaddingH
    rightPadding: Theme.buttonPaddingH
    topPadding: Theme.buttonPaddingV
    bottomPadding: Theme.buttonPaddingV
    font: Theme.titleMedium

    contentItem: Row {
        spacing: 8
        AppIcon {
            visible: control.iconName.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: control.iconName
            mirrored: control.LayoutMirroring.enabled
            size: Math.round(control.font.pixelSize * 1.25)
            color: control.labelColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font.family: control.font.family
            font.pixelSize: control.font.pixelSize
            font.weight: Font.Bold
            color: control.labelColor
            elide: Text.ElideRight
        }
    }

    background: Rectangle {
        implicitHeight: Theme.buttonHeight
        radius: Theme.buttonRadius
        color: control.enabled ? control.fillColor : Theme.surfaceContainerHigh
        opacity: control.down ? 0.85 : 1
    }
}
