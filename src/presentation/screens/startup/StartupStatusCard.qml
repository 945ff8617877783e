import QtQuick
import QtQuick.Controls.Basic
import Orvane

// A rounded card tinted with its accent: an icon badge, the title with a pill at its end, the
// summary in bold and the detail (each at most 2 lines).
Rectangle {
    id: card
    property string icon: "account"
    property string title: ""
    property string summary: ""
    property string detail: ""
    property string pill: ""
    property color accent: Theme.mutedAccent
    property bool busy: false

    implicitHeight: Math.max(badge.height, texts.implicitHeight) + 32
    radius: 20
    color: Theme.alpha(accent, 0.10)
    border.color: Theme.alpha(accent, 0.30)

    Rectangle {
        id: badge
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 52
        height: 52
        radius: 14
        color: Theme.alpha(card.accent, 0.16)
        SectionGlyph {
            anchors.fill: parent
            anchors.margins: 12
            kind: card.icon
            colour: card.accent
        }
    }

    Column {
        id: texts
        anchors.left: badge.right
        anchors.leftMargin: 16
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Item {
            width: parent.width
            height: Math.max(titleText.implicitHeight, pillBox.height)
            Text {
                id: titleText
                horizontalAlignment: Text.AlignLeft
                anchors.left: parent.left
                anchors.right: pillBox.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: card.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.titleMedium
                color: Theme.onSurface
            }
            Rectangle {
                id: pillBox
                objectName: "statusPill"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: pillRow.implicitWidth + 20
                height: pillRow.implicitHeight + 8
                radius: height / 2
                color: Theme.alpha(card.accent, 0.18)
                Row {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: 6
                    BusyIndicator {
                        width: 14
                        height: 14
                        visible: card.busy
                        running: card.busy
                        padding: 0
                    }
                    Text {
                        text: card.pill
                        font.bold: true
                        font.pixelSize: 13 * Theme.textScale
                        color: card.accent
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            width: parent.width
            text: card.summary
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.pixelSize: Theme.bodyLarge.pixelSize > 0 ? Theme.bodyLarge.pixelSize : 16
            font.bold: true
            color: Theme.onSurface
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            width: parent.width
            text: card.detail
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Theme.bodyMedium
            color: Theme.onSurfaceVariant
        }
    }
}
