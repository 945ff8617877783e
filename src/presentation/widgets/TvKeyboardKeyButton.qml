pragma ComponentBehavior: Bound

import QtQuick
import Orvane

// One key of the on-screen keyboard: a focus stop (no ring of its own) that presses its key on
// tap or OK, drawn filled and ringed while focused.
TvFocusable {
    id: root

    property string label
    property string iconName
    property bool compact: false
    property real iconSize: compact ? 16 : 18
    property real iconGap: compact ? 4 : 6
    property real labelSize: compact ? 12 : 14
    property real radius: compact ? 8 : 10
    signal keyPressed()

    showFocusBorder: false
    focusedScale: 1
    onTapped: keyPressed()
    onActivated: keyPressed()

    readonly property color contentColor: tvFocused ? Theme.onPrimary : Theme.alpha(Theme.onSurface, 0.92)

    // The glow: rings of the tertiary colour fading outwards, pre-drawn without shader effects.
    Item {
        anchors.fill: parent
        Repeater {
        model: 3
        Rectangle {
            required property int index
            anchors.fill: parent
            anchors.margins: -(index + 1) * 3
            radius: root.radius + (index + 1) * 3
            color: "transparent"
            border.width: 3
            border.color: Theme.tertiary
            opacity: root.tvFocused ? 0.26 * (1 - index / 3) * 0.6 : 0
            Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        }
        }
    }

    Rectangle {
        objectName: "keyFace"
        anchors.fill: parent
        radius: root.radius
        color: root.tvFocused ? Theme.alpha(Theme.secondary, 0.24)
                              : Theme.alpha(Theme.surfaceContainerHighest, 0.55)
        border.width: root.tvFocused ? 2 : 1
        border.color: root.tvFocused ? Theme.focus : Theme.alpha(Theme.outline, 0.42)
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutCubic } }

        Row {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 8)
            spacing: root.iconName.length > 0 && root.label.length > 0 ? root.iconGap : 0
            AppIcon {
                visible: root.iconName.length > 0
                anchors.verticalCenter: parent.verticalCenter
                name: root.iconName
                size: visible ? root.iconSize : 0
                width: visible ? root.iconSize : 0
                color: root.contentColor
            }
            Text {
                horizontalAlignment: Text.AlignLeft
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.parent.width - 8 - (root.iconName.length > 0 ? root.iconSize + root.iconGap : 0))
                text: root.label
                font.pixelSize: root.labelSize
                font.weight: Font.Bold
                font.letterSpacing: 0.15
                color: root.contentColor
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
        }
    }
}
