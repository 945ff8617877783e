pragma ComponentBehavior: Bound
import QtQuick
import Orvane

// The series player's episode list at the right edge: a header over the rows, the highlighted row
// kept centred under a fixed frame (the remote's Up and Down, handled by the player, seem to move
// the list under a still cursor), the playing row marked. It takes no focus; a tap on a row
// chooses it. Geometry and scroll targets: EpisodePanelRules.
Rectangle {
    id: root

    property var model: null
    property int currentIndex: 0
    property int highlightedIndex: 0
    property string headerText: ""
    // The texts' own direction (the panel itself stays at the right edge).
    property bool textMirrored: false

    signal episodeChosen(int index)
    signal interaction()

    color: Theme.alpha(Theme.background, 0.88)

    // One scroll on the next turn of the event loop, however often it was asked for.
    Timer {
        id: scrollLater
        property bool animated: false
        interval: 0
        onTriggered: root.scrollToIndex(root.highlightedIndex, animated)
    }

    // Scrolls so the row sits in the frame, after the layout of this frame settled.
    function scheduleScroll(animated) {
        scrollLater.animated = scrollLater.running ? scrollLater.animated && animated : animated
        scrollLater.restart()
    }
    function scrollToIndex(index, animated) {
        const count = list.count
        const offset = list.contentY + list.topMargin
        const target = EpisodePanelRules.scrollTarget(index, count, list.height, offset)
        if (target === undefined)
            return
        scroll.stop()
        if (animated) {
            scroll.to = target - list.topMargin
            scroll.start()
        } else {
            list.contentY = target - list.topMargin
        }
    }

    onHighlightedIndexChanged: root.scheduleScroll(true)
    Component.onCompleted: root.scheduleScroll(false)

    Rectangle {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Theme.alpha(Theme.light, 0.16)
    }

    // Every press in the panel keeps the controls and the panel up, and none reaches the page
    // below (whose tap toggles the controls); the rows above still hear their taps.
    MouseArea {
        anchors.fill: parent
        onPressed: root.interaction()
    }

    Text {
        id: header
        objectName: "episodePanelHeader"
        LayoutMirroring.enabled: root.textMirrored
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        text: root.headerText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignLeft
        color: Theme.light
        font.pixelSize: Theme.titleMedium.pixelSize > 0 ? Theme.titleMedium.pixelSize : 18
        font.bold: true
    }

    Item {
        id: area
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom

        ListView {
            id: list
            objectName: "episodePanelList"
            anchors.fill: parent
            model: root.model
            spacing: EpisodePanelRules.rowSpacing
            topMargin: EpisodePanelRules.edgeSpace(height)
            bottomMargin: topMargin
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            onHeightChanged: root.scheduleScroll(false)
            onCountChanged: root.scheduleScroll(false)

            NumberAnimation {
                id: scroll
                target: list
                property: "contentY"
                duration: 120
                easing.type: Easing.OutCubic
            }

            delegate: Item {
                id: row
                required property int index
                required property string label
                required property string plot
                readonly property bool highlighted: index === root.highlightedIndex
                readonly property bool playing: index === root.currentIndex
                objectName: "episodeRow" + index
                width: ListView.view.width
                height: EpisodePanelRules.rowHeight

                Rectangle {
                    id: box
                    anchors.fill: parent
                    anchors.leftMargin: EpisodePanelRules.sideInset
                    anchors.rightMargin: EpisodePanelRules.sideInset
                    radius: 12
                    color: row.highlighted ? Theme.alpha(Theme.focus, 0.85)
                                           : row.playing ? Theme.alpha(Theme.primary, 0.16)
                                                         : Theme.alpha(Theme.light, 0.05)
                    border.width: row.highlighted ? 2 : 1
                    border.color: row.highlighted ? Theme.focus
                                                  : row.playing ? Theme.primary : Theme.alpha(Theme.light, 0.12)
                    Behavior on color { ColorAnimation { duration: 120 } }
                    Behavior on border.color { ColorAnimation { duration: 120 } }

                    Column {
                        LayoutMirroring.enabled: root.textMirrored
                        LayoutMirroring.childrenInherit: true
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.margins: 12
                        spacing: 2
                        Text {
                            width: parent.width
                            text: row.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            horizontalAlignment: Text.AlignLeft
                            color: row.highlighted ? Theme.background : Theme.light
                            font.pixelSize: Theme.bodyMedium.pixelSize > 0 ? Theme.bodyMedium.pixelSize : 14
                            font.bold: true
                        }
                        Text {
                            width: parent.width
                            visible: row.plot.length > 0
                            text: row.plot
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            wrapMode: Text.WordWrap
                            maximumLineCount: 2
                            horizontalAlignment: Text.AlignLeft
                            color: row.highlighted ? Theme.alpha(Theme.background, 0.8)
                                                   : Theme.mutedText
                            font: Theme.bodySmall
                        }
                    }
                }

                TapHandler {
                    onTapped: {
                        root.interaction()
                        root.episodeChosen(row.index)
                    }
                }
            }
        }

        // The still cursor: where the highlighted row lies once scrolled; pointers pass through.
        Rectangle {
            id: frame
            objectName: "episodePanelFrame"
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: EpisodePanelRules.sideInset
            anchors.rightMargin: EpisodePanelRules.sideInset
            anchors.verticalCenter: parent.verticalCenter
            height: EpisodePanelRules.rowHeight
            radius: 12
            color: "transparent"
            border.width: 2
            border.color: Theme.alpha(Theme.focus, 0.92)

            AppIcon {
                anchors.horizontalCenter: parent.left
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron_right"
                size: 18
                color: Theme.alpha(Theme.focus, 0.92)
            }
        }
    }
}
