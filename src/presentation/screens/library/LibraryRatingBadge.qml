import QtQuick
import Orvane

// The rating pill of a library card: a star and the badge text.
Rectangle {
    id: badge
    required property string text
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: Theme.alpha(Theme.primary, 0.16)
    border.width: 1
    border.color: Theme.alpha(Theme.primary, 0.70)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "star"
            size: 12
            color: Theme.ratingStar
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: badge.text
            textFormat: Text.PlainText
            color: Theme.primary
            font.pixelSize: 11
            font.weight: Font.Bold
        }
    }
}
