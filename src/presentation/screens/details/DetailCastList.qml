pragma ComponentBehavior: Bound

import QtQuick
import Orvane

// The cast as a horizontal list of initials avatars; it takes no focus.
ListView {
    id: root
    property bool wide: false
    readonly property var palette: Theme.castPalette

    height: wide ? 136 : 124
    orientation: ListView.Horizontal
    spacing: 12
    clip: true
    focus: false
    activeFocusOnTab: false
    interactive: contentWidth > width
    delegate: Column {
        id: member
        required property var modelData
        width: root.wide ? 120 : 104
        spacing: 8
        Rectangle {
            readonly property real size: root.wide ? 68 : 58
            anchors.horizontalCenter: parent.horizontalCenter
            width: size
            height: size
            radius: size / 2
            border.width: 1
            border.color: Theme.alpha(Theme.light, 0.12)
            gradient: Gradient {
                orientation: Gradient.Vertical
                GradientStop { position: 0; color: Qt.alpha(root.palette[member.modelData.colorIndex], 0.95) }
                GradientStop { position: 1; color: Qt.alpha(root.palette[member.modelData.colorIndex], 0.68) }
            }
            Text {
                anchors.centerIn: parent
                text: member.modelData.initials
                color: Theme.light
                font.weight: Font.ExtraBold
                font.pixelSize: parent.size * 0.28
            }
        }
        Text {
            width: parent.width
            text: member.modelData.name
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.alpha(Theme.light, 0.86)
            font.pixelSize: root.wide ? 12 : 11
            lineHeight: 1.2
        }
    }
}
