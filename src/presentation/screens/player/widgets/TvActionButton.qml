pragma ComponentBehavior: Bound
import QtQuick
import Orvane

// A focusable button of the player overlays: icon and caption (icon only when compact). Arrows
// move to the neighbour items given (Down always has one); OK keys and taps press it. Every
// action it takes reports `interaction` first. Keys: TvActionButtonKeys.
Item {
    id: root

    property string icon: ""
    property string label: ""
    property bool compact: false
    property Item leftTarget: null
    property Item rightTarget: null
    property Item upTarget: null
    property Item downTarget: null
    readonly property bool focused: activeFocus

    signal pressed()
    signal interaction()

    activeFocusOnTab: true
    implicitWidth: row.implicitWidth + 2 * box.padding
    implicitHeight: row.implicitHeight + 2 * box.padding

    function moveTo(target) {
        root.interaction()
        if (target)
            target.forceActiveFocus()
    }

    TvActionButtonKeys {
        id: keys
        hasMoveLeft: root.leftTarget !== null
        hasMoveRight: root.rightTarget !== null
        hasMoveUp: root.upTarget !== null
    }

    Keys.onPressed: (event) => {
        const action = keys.handleKey(true, event.key, event.modifiers, event.isAutoRepeat, event.nativeScanCode, event.text)
        switch (action) {
        case TvActionButtonKeys.MoveLeft: root.moveTo(root.leftTarget); break
        case TvActionButtonKeys.MoveRight: root.moveTo(root.rightTarget); break
        case TvActionButtonKeys.MoveUp: root.moveTo(root.upTarget); break
        case TvActionButtonKeys.MoveDown: root.moveTo(root.downTarget); break
        case TvActionButtonKeys.Press: root.interaction(); root.pressed(); break
        default: return
        }
        event.accepted = true
    }

    Rectangle {
        id: box
        readonly property real padding: root.compact ? 8 : 12
        anchors.fill: parent
        radius: 12
        color: root.focused ? Theme.primary : Theme.alpha(Theme.background, 0.72)
        border.width: root.focused ? 2 : 1
        border.color: root.focused ? Theme.focus : Theme.alpha(Theme.outlineVariant, 0.7)
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutCubic } }

        // The glow, pre-drawn as fading rings (no shader effects).
        Repeater {
            model: 3
            Rectangle {
                required property int index
                anchors.fill: parent
                anchors.margins: -(index + 1) * 3
                radius: box.radius + (index + 1) * 3
                color: "transparent"
                border.width: 3
                border.color: Theme.primary
                opacity: root.focused ? 0.42 * (1 - index / 3) * 0.6 : 0
            }
        }

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8

            AppIcon {
                visible: root.focused && !root.compact
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron_right"
                mirrored: root.LayoutMirroring.enabled
                size: 16
                color: Theme.onSurface
            }
            AppIcon {
                objectName: "actionIcon"
                anchors.verticalCenter: parent.verticalCenter
                name: root.icon
                mirrored: root.LayoutMirroring.enabled
                size: root.compact ? 24 : 26
                color: root.focused ? Theme.onSurface : Theme.light
            }
            Text {
                visible: !root.compact && text.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: root.label
                font.pixelSize: Theme.tvMode ? 18 : 14
                font.weight: Font.DemiBold
                color: root.focused ? Theme.onSurface : Theme.light
            }
        }
    }

    TapHandler {
        onTapped: { root.interaction(); root.pressed() }
    }
}
