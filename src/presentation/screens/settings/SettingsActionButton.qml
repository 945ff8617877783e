import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The outlined (or filled) action button of a Settings card: an icon, or a small spinner while
// its action runs, then the label.
Button {
    id: control

    property string iconName
    property bool running: false
    property bool filled: false
    readonly property color contentColor: !enabled ? Theme.onSurfaceVariant
                                                    : (filled ? Theme.onPrimary : Theme.primary)

    implicitHeight: Math.max(Theme.tvMode ? 46 : 44, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: 16
    rightPadding: 16
    topPadding: 8
    bottomPadding: 8
    font: Theme.titleSmall

    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: children[0].implicitHeight
        Row {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: 8
            Item {
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                AppIcon {
                    anchors.fill: parent
                    visible: !control.running && control.iconName.length > 0
                    name: control.iconName
                    mirrored: control.LayoutMirroring.enabled
                    size: 20
                    color: control.contentColor
                }
                AppSpinner {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    visible: control.running
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, control.availableWidth - 28)
                text: control.text
                font.family: control.font.family
                font.pixelSize: control.font.pixelSize
                font.weight: Font.Bold
                color: control.contentColor
                elide: Text.ElideRight
            }
        }
    }

    background: Rectangle {
        implicitHeight: 46
        radius: Theme.tvMode ? 18 : 12
        color: control.filled ? (control.enabled ? Theme.primary : Theme.surfaceContainerHigh) : "transparent"
        border.width: control.filled ? 0 : 1
        border.color: control.enabled ? Theme.alpha(Theme.primary, 0.6)
                                      : Theme.alpha(Theme.light, 0.12)
        opacity: control.down ? 0.85 : 1
    }
}
