import QtQuick
import Orvane

// The rating pill of a library card: a star and the badge text.
Rectangle {
    id: badge
    required property string text
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: Qt.rgba(1, 0.31, 0.64, 0.16)
    border.width: 1
    border.color: Qt.rgba(1, 0.31, 0.64, 0.70)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "star"
            size: 12
            color: "#FFC94A"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: badge.text
            textFormat: Text.PlainText
            color: "#FF4FA3"
            font.pixelSize: 11
            font.weight: Font.Bold
        }
    }
}
