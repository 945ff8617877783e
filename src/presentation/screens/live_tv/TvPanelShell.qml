import QtQuick
import Orvane

// A focusable, titled frame around a TV list column. Its keys go to `keyHandler`.
TvFocusable {
    id: root

    property string title: ""
    property string icon: ""
    property string trailing: ""
    property real headerTextSize: 12
    default property alias panelContent: body.data
    readonly property bool isFocused: tvFocused

    signal focused()
    signal panelTapped()

    showFocusBorder: false
    activeFocusOnTab: true
    onTvFocusedChanged: if (tvFocused) root.focused()
    onTapped: { root.forceActiveFocus(); root.panelTapped() }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.alpha(Theme.surfaceContainer, 0.5)
        border.width: root.isFocused ? 2 : 1
        border.color: root.isFocused ? Theme.focus : Theme.hairline
        Behavior on border.color { ColorAnimation { duration: 120 } }

        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            z: -1
            radius: 19
            color: "transparent"
            border.width: 3
            border.color: Theme.alpha(Theme.primary, root.isFocused ? 0.25 : 0)
            Behavior on border.color { ColorAnimation { duration: 120 } }
        }

        Item {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            anchors.topMargin: 8
            height: titleText.implicitHeight + 6

            Text {
                id: iconText
                anchors.left: parent.left
                anchors.verticalCenter: titleText.verticalCenter
                text: root.icon
                color: Theme.primary
                font.pixelSize: 14
            }
            Text {
                id: titleText
                objectName: "panelTitle"
                horizontalAlignment: Text.AlignLeft
                anchors.left: iconText.right
                anchors.leftMargin: 6
                anchors.right: trailingText.left
                anchors.rightMargin: 6
                anchors.top: parent.top
                text: root.title
                textFormat: Text.PlainText
                color: Theme.onSurface
                font.pixelSize: 12 * Theme.textScale
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                id: trailingText
                objectName: "panelCount"
                anchors.right: parent.right
                anchors.verticalCenter: titleText.verticalCenter
                text: root.trailing
                color: Theme.mutedText
                font.pixelSize: root.headerTextSize
                font.bold: true
            }
        }

        Rectangle {
            id: divider
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: 1
            color: Theme.alpha(Theme.light, 0.06)
        }

        Item {
            id: body
            anchors.top: divider.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
        }
    }
}
