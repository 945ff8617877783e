import QtQuick
import Orvane

// A small coloured label on a channel tile.
Rectangle {
    id: root

    property string label: ""
    property color tint: Theme.tertiary

    implicitWidth: text.implicitWidth + 12
    implicitHeight: text.implicitHeight + 4
    radius: height / 2
    color: Theme.alpha(tint, 0.12)
    border.width: 1
    border.color: Theme.alpha(tint, 0.7)

    Text {
        id: text
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        color: root.tint
        font.pixelSize: 8 * Theme.textScale
        font.bold: true
    }
}
