pragma ComponentBehavior: Bound

import QtQuick
import Orvane

// One section tile of the launcher and the home hub: the icon (a gradient of the accent colour
// when the asset cannot be loaded), the label, and a look for focused, selected and plain.
// The caller's key handler is `Keys.onPressed` on the tile (asked first).
TvFocusable {
    id: tile
    property string label: ""
    property url iconSource
    property color accent: Theme.tertiary
    property bool selected: false
    property real minimumHeight: 126
    property real iconPadding: 8
    property real labelGap: 8
    // The view that scrolls the tile into view when it takes the focus.
    property Flickable scrollView: null

    signal triggered()

    height: Math.max(minimumHeight, implicitHeight)
    implicitHeight: minimumHeight
    borderRadius: 24
    focusedScale: 1.0
    showFocusBorder: false
    onTapped: if (enabled) tile.triggered()

    onTvFocusedChanged: if (tvFocused && scrollView) UiSupport.callLater(tile.scrollIntoView)

    function scrollIntoView() {
        if (!scrollView || !scrollView.contentItem)
            return
        const y = tile.mapToItem(scrollView.contentItem, 0, 0).y
        const target = y - (scrollView.height - tile.height) / 2
        scroller.to = Math.max(0, Math.min(target, scrollView.contentHeight - scrollView.height))
        scroller.restart()
    }
    NumberAnimation { id: scroller; target: tile.scrollView; property: "contentY"; duration: 180; easing.type: Easing.OutCubic }

    readonly property bool focusLook: tile.tvFocused && tile.enabled

    // The glow: rings fading outwards, pre-drawn without shader effects.
    Repeater {
        model: 3
        Rectangle {
            required property int index
            x: -(index + 1) * 3
            y: -(index + 1) * 3
            width: tile.width + 2 * (index + 1) * 3
            height: tile.height + 2 * (index + 1) * 3
            radius: 24 + (index + 1) * 3
            color: "transparent"
            border.width: 3
            border.color: tile.focusLook ? Theme.focus : tile.accent
            opacity: (tile.focusLook ? 0.22 : (tile.selected ? 0.14 : 0)) * (1 - index / 3)
            Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
        }
    }

    Rectangle {
        id: body
        anchors.fill: parent
        radius: 24
        border.width: tile.focusLook ? 2.3 : (tile.selected ? 2 : 1.15)
        border.color: tile.focusLook ? Theme.focus
            : (tile.selected ? Theme.alpha(tile.accent, 0.6) : Theme.alpha(Theme.light, 0.10))
        gradient: Gradient {
            GradientStop {
                position: 0.0
                color: Theme.alpha(tile.accent, tile.selected ? 0.30 : 0.16)
            }
            GradientStop { position: 1.0; color: Theme.alpha(Theme.surfaceDim, 0.85) }
        }
        Behavior on border.width { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
        Behavior on border.color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }

        Column {
            anchors.fill: parent
            anchors.margins: 10
            spacing: tile.labelGap

            Rectangle {
                id: iconBox
                width: parent.width
                height: parent.height - label.height - tile.labelGap
                radius: 16
                color: "transparent"
                Image {
                    id: icon
                    anchors.fill: parent
                    anchors.margins: tile.iconPadding
                    source: tile.iconSource
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                }
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: tile.iconPadding
                    visible: icon.status !== Image.Ready
                    radius: 14
                    gradient: Gradient {
                        GradientStop { position: 0.0; color: tile.accent }
                        GradientStop { position: 1.0; color: Qt.darker(tile.accent, 2.2) }
                    }
                }
            }
            Text {
                id: label
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                text: tile.label
                font: Theme.titleSmall
                color: Theme.onSurface
            }
        }
    }
}
