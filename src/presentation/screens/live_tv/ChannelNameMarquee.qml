import QtQuick
import Orvane

// One line of a channel name; while active and wider than its box it scrolls in a loop (a pause,
// then 40 px per second, two copies 30 px apart so the loop has no jump).
Item {
    id: root

    property string text: ""
    property font font
    property color color: Theme.light
    property bool active: false

    readonly property string shownText: text.trim()
    readonly property bool scrolls: LiveTvRules.marqueeScrolls(active, metrics.advanceWidth, width)
    readonly property int cycleMs: LiveTvRules.marqueeCycleMs(metrics.advanceWidth)

    implicitHeight: shownText.length > 0 ? label.implicitHeight : 0
    clip: true

    TextMetrics {
        id: metrics
        font: root.font
        text: root.shownText
    }

    Text {
        id: label
        horizontalAlignment: Text.AlignLeft
        width: root.scrolls ? implicitWidth : root.width
        visible: root.shownText.length > 0
        text: root.shownText
        textFormat: Text.PlainText
        font: root.font
        color: root.color
        elide: root.scrolls ? Text.ElideNone : Text.ElideRight
        maximumLineCount: 1
        anchors.verticalCenter: parent.verticalCenter

        Text {
            x: metrics.advanceWidth + 30
            visible: root.scrolls
            text: root.shownText
            textFormat: Text.PlainText
            font: root.font
            color: root.color
        }
    }

    SequentialAnimation {
        running: root.scrolls && root.visible
        loops: Animation.Infinite
        onRunningChanged: if (!running) label.x = 0
        PropertyAction { target: label; property: "x"; value: 0 }
        PauseAnimation { duration: LiveTvRules.marqueePauseMs() }
        NumberAnimation {
            target: label
            property: "x"
            from: 0
            to: -(metrics.advanceWidth + 30)
            duration: Math.max(root.cycleMs - LiveTvRules.marqueePauseMs(), 1)
        }
    }
}
