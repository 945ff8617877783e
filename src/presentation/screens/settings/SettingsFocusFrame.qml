pragma ComponentBehavior: Bound
import QtQuick
import Orvane

// The frame around one control of Settings. It never takes focus itself; while the control (or
// anything inside it) has focus it draws a 2-pixel 0xFF91EDFF ring with a soft glow.
FocusWatcher {
    id: frame

    default property alias content: holder.data
    property real radius: 14
    property real glowOpacity: 0.26
    property int duration: 160
    // Off: the content is shown unchanged (a card in the mobile interface).
    property bool framed: true
    readonly property bool lit: framed && containsFocus

    implicitWidth: holder.children.length > 0 ? holder.children[0].implicitWidth + (framed ? 4 : 0) : 0
    implicitHeight: holder.children.length > 0 ? holder.children[0].height + (framed ? 4 : 0) : 0

    // The glow: rings fading outwards, pre-drawn without shader effects.
    Repeater {
        model: 3
        Rectangle {
            required property int index
            anchors.fill: parent
            anchors.margins: -(index + 1) * 3
            radius: frame.radius + (index + 1) * 3
            color: "transparent"
            border.width: 3
            border.color: Theme.focus
            opacity: frame.lit ? frame.glowOpacity * (1 - index / 3) : 0
            Behavior on opacity { NumberAnimation { duration: frame.duration; easing.type: Easing.OutCubic } }
        }
    }

    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: frame.framed ? 2 : 0
    }

    Rectangle {
        anchors.fill: parent
        radius: frame.radius
        color: "transparent"
        border.width: 2
        border.color: frame.lit ? Theme.focus : "transparent"
        Behavior on border.color { ColorAnimation { duration: frame.duration; easing.type: Easing.OutCubic } }
    }
}
