import QtQuick
import Orvane

// A list of fixed-height rows whose cursor row sits in a frame in the vertical middle; the list
// scrolls underneath (row i is centred at offset i x itemExtent). Only visible rows are built.
Item {
    id: root

    property real itemExtent: 50
    property alias model: list.model
    property alias delegate: list.delegate
    property bool hasFocus: false
    readonly property real inset: LiveTvRules.centeredListInset(height, itemExtent)
    readonly property alias listView: list

    // Puts row `row` under the frame.
    function centerRow(row) {
        list.contentY = -list.topMargin + Math.max(row, 0) * root.itemExtent
    }

    ListView {
        id: list
        anchors.fill: parent
        topMargin: root.inset
        bottomMargin: root.inset
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        cacheBuffer: 0
        clip: true
    }

    Rectangle {
        objectName: "centerFrame"
        visible: list.count > 0
        x: 10
        width: parent.width - 20
        y: root.inset
        height: root.itemExtent
        radius: 14
        color: root.hasFocus ? Theme.alpha(Theme.light, 0.02) : "transparent"
        border.width: root.hasFocus ? 2 : 1
        border.color: root.hasFocus ? Theme.focus : Theme.hairline
        Behavior on border.color { ColorAnimation { duration: 120 } }
    }
}
