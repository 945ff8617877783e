import QtQuick
import Orvane

// The edited text on one line (or one "*" per character), with a blinking caret after it and the
// hint while the text is empty. The line scrolls to its end under program control only.
Rectangle {
    id: root

    property string text
    property string hintText
    property bool showHint: text.length === 0
    property font font: Theme.bodyLarge
    // The line's own direction: the caret sits at the text's end, where the next character goes.
    property bool lineRightToLeft: false

    readonly property real caretHeight: Math.max(18, Math.min(28, (font.pixelSize > 0 ? font.pixelSize : 16) * 1.25))

    implicitHeight: Math.max(line.implicitHeight, caretHeight) + 24
    color: "transparent"
    radius: 4
    border.width: 1
    border.color: Theme.outline

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        interactive: false
        clip: true
        contentWidth: line.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        // The line is laid out after the text changes: follow its new width (a long paste).
        onContentWidthChanged: root.scrollToEnd()

        Row {
            id: line
            anchors.verticalCenter: parent.verticalCenter
            x: root.lineRightToLeft ? Math.max(0, flick.width - width) : 0
            LayoutMirroring.enabled: root.lineRightToLeft
            LayoutMirroring.childrenInherit: true
            Text {
                objectName: "previewText"
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font: root.font
                color: Theme.onSurface
                textFormat: Text.PlainText
                wrapMode: Text.NoWrap
            }
            Rectangle {
                id: caret
                objectName: "caret"
                anchors.verticalCenter: parent.verticalCenter
                width: 2.5 + 2
                height: root.caretHeight
                color: "transparent"
                property bool shown: true
                Rectangle {
                    anchors.right: parent.right
                    width: 2.5
                    height: parent.height
                    radius: 2
                    color: Theme.focus
                    opacity: caret.shown ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 90 } }
                }
            }
            Text {
                objectName: "previewHint"
                visible: root.showHint && root.hintText.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: " " + root.hintText
                font: root.font
                color: Theme.onSurfaceVariant
                opacity: 0.82
                textFormat: Text.PlainText
                wrapMode: Text.NoWrap
            }
        }
    }

    // The caret blinks every 520 ms; each edit shows it again and scrolls to the end.
    Timer {
        id: blink
        interval: 520
        repeat: true
        running: root.visible
        onTriggered: caret.shown = !caret.shown
    }
    NumberAnimation {
        id: scroll
        target: flick
        property: "contentX"
        duration: 120
        easing.type: Easing.OutCubic
    }
    // The text's end: the right edge of a left-to-right line, the left edge of a right-to-left one.
    function scrollToEnd() {
        const end = root.lineRightToLeft ? 0 : Math.max(0, flick.contentWidth - flick.width)
        if (end === flick.contentX && !scroll.running)
            return
        scroll.stop()
        scroll.to = end
        scroll.start()
    }
    onLineRightToLeftChanged: UiSupport.callLater(scrollToEnd)
    onTextChanged: {
        caret.shown = true
        blink.restart()
        UiSupport.callLater(scrollToEnd)
    }
    Component.onCompleted: UiSupport.callLater(scrollToEnd)
}
