pragma ComponentBehavior: Bound

import QtQuick
import Orvane

// One line of text that scrolls in a loop when it does not fit (and `active` allows it); when it
// fits, or is not active, it is shown whole or cut with an ellipsis. The decision and timing are
// MarqueeLayout's; this only animates the shift of an already laid-out row.
Item {
    id: root

    property string text
    property font font: Theme.bodyMedium
    property color color: Theme.onSurface
    property bool active: true
    property real gap: 30
    property int pauseMs: 900
    property real speed: 40
    // 0 or less: unbounded (the text's own width, cut with an ellipsis never).
    property real availableWidth: width

    readonly property bool scrolling: layout.scrolling
    readonly property int cycleMs: layout.cycleMs
    property real elapsed: 0

    implicitWidth: layout.empty ? 0 : measure.implicitWidth
    implicitHeight: layout.empty ? 0 : measure.implicitHeight
    clip: true

    MarqueeLayout {
        id: layout
        text: root.text
        measuredWidth: measure.implicitWidth
        availableWidth: root.availableWidth
        active: root.active
        gap: root.gap
        pauseMs: root.pauseMs
        speed: root.speed
    }

    Text {
        id: measure
        visible: false
        text: layout.displayText
        font: root.font
        textFormat: Text.PlainText
    }

    Text {
        objectName: "marqueeStatic"
        horizontalAlignment: Text.AlignLeft
        visible: !layout.empty && !layout.scrolling
        width: layout.bounded ? root.availableWidth : implicitWidth
        text: layout.displayText
        font: root.font
        color: root.color
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap
    }

    Row {
        objectName: "marqueeRow"
        visible: layout.scrolling
        // Moves left in both text directions.
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        x: -layout.shiftAt(root.elapsed)
        spacing: root.gap
        Repeater {
            model: 2
            Text {
                text: layout.displayText
                font: root.font
                color: root.color
                textFormat: Text.PlainText
                wrapMode: Text.NoWrap
            }
        }
    }

    NumberAnimation {
        id: cycle
        target: root
        property: "elapsed"
        from: 0
        to: layout.cycleMs
        duration: 5000
        loops: Animation.Infinite
        running: false
    }

    // A new cycle length restarts the loop from its beginning; a text that fits stops it.
    function relayout() {
        if (!layout.scrolling) {
            cycle.stop()
            root.elapsed = 0
            return
        }
        if (cycle.duration !== layout.cycleMs || !cycle.running) {
            cycle.duration = layout.cycleMs
            root.elapsed = 0
            cycle.restart()
        }
    }
    Connections {
        target: layout
        function onChanged() { root.relayout() }
    }
    Component.onCompleted: relayout()
}
