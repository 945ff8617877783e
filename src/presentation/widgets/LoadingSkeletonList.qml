import QtQuick
import Orvane

// Placeholder rows while a list loads: a square and two bars per row, with an optional message
// line (spinner and text) above.
Item {
    id: root

    property int itemCount: 10
    property string message

    SkeletonMessageRow {
        id: messageRow
        objectName: "skeletonMessage"
        message: root.message
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.topMargin: visible ? 16 : 0
    }

    ListView {
        objectName: "skeletonList"
        anchors.top: messageRow.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        clip: true
        topMargin: 16; bottomMargin: 16
        leftMargin: 16; rightMargin: 16
        spacing: 12
        interactive: contentHeight > height
        model: root.itemCount
        delegate: Item {
            width: ListView.view.width - 32
            height: 52
            Rectangle {
                id: square
                anchors.left: parent.left
                width: 52; height: 52
                radius: 8
                color: Theme.surfaceContainerHighest
            }
            Column {
                anchors.left: square.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Rectangle { width: parent.width; height: 14; radius: 6; color: Theme.surfaceContainerHighest }
                Rectangle { width: parent.width * 0.45; height: 12; radius: 6; color: Theme.surfaceContainerHighest }
            }
        }
    }
}
