pragma ComponentBehavior: Bound

import QtQuick
import Orvane

// Placeholder cells (width to height 0.62) while a grid loads, with an optional message line.
Item {
    id: root

    property int itemCount: 8
    property int columnCount: 2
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

    GridView {
        id: grid
        objectName: "skeletonGrid"
        readonly property real spacing: 12
        readonly property real tileWidth: Math.max(0, (width - 32 - (root.columnCount - 1) * spacing) / Math.max(1, root.columnCount))
        anchors.top: messageRow.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        clip: true
        topMargin: 16; bottomMargin: 16 - spacing
        leftMargin: 16; rightMargin: 16 - spacing
        cellWidth: tileWidth + spacing
        cellHeight: tileWidth / 0.62 + spacing
        interactive: contentHeight > height
        model: root.itemCount
        delegate: Item {
            width: grid.cellWidth
            height: grid.cellHeight
            Rectangle {
                anchors.left: parent.left
                width: grid.tileWidth
                height: grid.tileWidth / 0.62
                radius: 12
                color: Theme.surfaceContainerHighest
            }
        }
    }
}
