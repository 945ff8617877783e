import QtQuick
import Orvane

// The focus wrapper of every actionable element of the TV screens: tap, OK, long press, a
// focused look (TV mode only: scale and a 2-pixel ring) and a disabled look. Key rules and
// handler choice live in TvFocusItem; put the caller's own key handler on `Keys.onPressed`.
TvFocusItem {
    id: root

    default property alias content: holder.data
    property real borderRadius: 12
    property real focusedScale: 1.0
    property real padding: 0
    property bool showFocusBorder: true
    property bool tvMode: Theme.tvMode

    readonly property bool showsFocus: tvMode && tvFocused && enabled

    implicitWidth: (holder.children.length > 0 ? holder.children[0].implicitWidth : 0) + 2 * padding
    implicitHeight: (holder.children.length > 0 ? holder.children[0].implicitHeight : 0) + 2 * padding

    scale: showsFocus ? focusedScale : 1.0
    opacity: enabled ? 1.0 : 0.55
    Behavior on scale { NumberAnimation { duration: 110; easing.type: Easing.OutCubic } }
    Behavior on opacity { NumberAnimation { duration: 110 } }

    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: root.padding
    }

    // Always present (transparent when unfocused) so nothing moves when focus arrives.
    Rectangle {
        objectName: "tvFocusBorder"
        anchors.fill: parent
        visible: root.tvMode && root.showFocusBorder
        radius: root.borderRadius
        color: "transparent"
        border.width: Theme.focusBorderWidth
        border.color: root.showsFocus ? Theme.focus : "transparent"
        Behavior on border.color { ColorAnimation { duration: 110; easing.type: Easing.OutCubic } }
    }

    TapHandler {
        enabled: root.enabled
        onTapped: root.tap()
        onLongPressed: root.longPress()
    }
}
