pragma ComponentBehavior: Bound
import QtQuick
import Orvane

// The focus ring around one button of a confirmation dialog, drawn in both interface modes: a
// pill with a 2-pixel ring and a soft glow while the button (or anything inside it) has focus.
FocusWatcher {
    id: root

    default property alias content: holder.data
    readonly property bool focused: containsFocus
    readonly property real framePadding: 2

    implicitWidth: (holder.children.length > 0 ? holder.children[0].implicitWidth : 0) + 2 * (framePadding + Theme.focusBorderWidth)
    implicitHeight: (holder.children.length > 0 ? holder.children[0].implicitHeight : 0) + 2 * (framePadding + Theme.focusBorderWidth)

    // The glow: rings of the focus colour fading outwards, pre-drawn without shader effects.
    Repeater {
        model: 4
        Rectangle {
            required property int index
            anchors.fill: parent
            anchors.margins: -(index + 1) * 3
            radius: height / 2
            color: "transparent"
            border.width: 3
            border.color: Theme.focus
            opacity: root.focused ? 0.24 * (1 - index / 4) * 0.5 : 0
            Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
        }
    }

    Rectangle {
        objectName: "dialogActionFocusRing"
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: Theme.focusBorderWidth
        border.color: root.focused ? Theme.focus : "transparent"
        Behavior on border.color { ColorAnimation { duration: 160; easing.type: Easing.OutCubic } }
    }

    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: root.framePadding + Theme.focusBorderWidth
    }
}
