import QtQuick
import Orvane

// A focus ring around focusable content that takes no focus itself: highlighted while focus is
// inside and the frame is enabled, in every interface mode.
FocusScope {
    id: root
    property real borderRadius: 14
    property bool frameEnabled: true
    default property alias content: holder.data
    readonly property bool highlighted: frameEnabled && activeFocus

    implicitWidth: holder.childrenRect.width + 4
    implicitHeight: holder.childrenRect.height + 4

    Rectangle {
        anchors.fill: parent
        radius: root.borderRadius
        color: "transparent"
        border.width: 2
        border.color: root.highlighted ? Theme.focus : "transparent"
        Behavior on border.color { ColorAnimation { duration: 160; easing.type: Easing.OutQuad } }
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: -1
        radius: root.borderRadius + 1
        color: "transparent"
        border.width: 6
        border.color: Theme.alpha(Theme.tertiary, 0.3)
        opacity: root.highlighted ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 160; easing.type: Easing.OutQuad } }
    }
    Item {
        id: holder
        x: 2
        y: 2
        width: root.width - 4
        height: root.height - 4
    }
}
