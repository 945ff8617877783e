import QtQuick
import Orvane

// A label and its value (or, with `pill`, the status as a coloured pill). In the TV interface
// the row sits in a faint rounded box.
Item {
    id: row

    property string label
    property string value
    property bool pill: false
    property bool active: false
    readonly property bool tv: Theme.tvMode

    implicitHeight: box.height + (tv ? 10 : 8)

    Rectangle {
        id: box
        width: parent.width
        height: content.implicitHeight + (row.tv ? 20 : 0)
        radius: 14
        color: row.tv ? Theme.alpha(Theme.light, 0.04) : "transparent"
        border.width: row.tv ? 1 : 0
        border.color: Theme.hairline

        Row {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: row.tv ? 12 : 0
            anchors.rightMargin: row.tv ? 12 : 0
            spacing: 0
            Text {
                width: row.tv ? 112 : 100
                anchors.verticalCenter: parent.verticalCenter
                text: row.label
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                font: Theme.bodyMedium
                color: Theme.onSurfaceVariant
            }
            Text {
                visible: !row.pill
                width: content.width - (row.tv ? 112 : 100)
                anchors.verticalCenter: parent.verticalCenter
                text: row.value
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                font: Theme.bodyLarge
                color: Theme.onSurface
            }
            Rectangle {
                visible: row.pill
                readonly property color tone: row.active ? Theme.positiveStrong : Theme.negativeStrong
                anchors.verticalCenter: parent.verticalCenter
                width: pillText.implicitWidth + 20
                height: pillText.implicitHeight + 8
                radius: height / 2
                color: Theme.alpha(tone, 0.14)
                border.width: 1
                border.color: Theme.alpha(tone, 0.55)
                Text {
                    id: pillText
                    objectName: "settingsStatusPill"
                    anchors.centerIn: parent
                    text: row.value
                    textFormat: Text.PlainText
                    font.family: Theme.labelLarge.family
                    font.pixelSize: Theme.labelLarge.pixelSize
                    font.weight: Font.Bold
                    color: parent.tone
                }
            }
        }
    }
}
