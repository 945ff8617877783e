import QtQuick
import Orvane

// A pill badge: icon and text.
Rectangle {
    id: root
    property string icon
    property string text
    property color iconColor: Theme.light

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 12
    radius: 24
    color: Theme.alpha(Theme.light, 0.10)
    border.width: 1
    border.color: Theme.alpha(Theme.light, 0.16)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            size: 14
            color: root.iconColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: Theme.light
            font.pixelSize: 12 * Theme.textScale
            font.weight: Font.DemiBold
        }
    }
}
