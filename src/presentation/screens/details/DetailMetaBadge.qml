import QtQuick
import Orvane

// A pill badge: icon and text.
Rectangle {
    id: root
    property string icon
    property string text
    property color iconColor: "white"

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 12
    radius: 24
    color: Qt.rgba(1, 1, 1, 0.10)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.16)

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
            color: "white"
            font.pixelSize: 12 * Theme.textScale
            font.weight: Font.DemiBold
        }
    }
}
