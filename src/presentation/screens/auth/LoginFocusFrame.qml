pragma ComponentBehavior: Bound
import QtQuick
import Orvane

// The frame around one control of the login page. It never takes focus itself; while the
// control (or anything inside it) has focus it draws a 2-pixel ring with a soft glow, and it
// scrolls itself into view of `scrollView`.
FocusWatcher {
    id: frame

    default property alias content: holder.data
    property real radius: 14
    property Flickable scrollView: null
    // Where the scroll offset that reveals a frame comes from.
    property LoginScreenState form: null

    implicitWidth: holder.children.length > 0 ? holder.children[0].implicitWidth : 0
    implicitHeight: holder.children.length > 0 ? holder.children[0].height : 0

    onContainsFocusChanged: if (containsFocus && scrollView && form) UiSupport.callLater(frame.reveal)

    function reveal() {
        if (!scrollView || !form || !frame.containsFocus)
            return
        const y = frame.mapToItem(scrollView.contentItem, 0, 0).y
        scroller.to = form.revealOffset(y, frame.height, scrollView.contentY, scrollView.height, scrollView.contentHeight)
        if (Math.abs(scroller.to - scrollView.contentY) > 0.5)
            scroller.restart()
    }
    NumberAnimation { id: scroller; target: frame.scrollView; property: "contentY"; duration: 180; easing.type: Easing.OutCubic }

    // The glow: rings of 0xFF27D6F7 fading outwards, pre-drawn without shader effects.
    Repeater {
        model: 3
        Rectangle {
            required property int index
            anchors.fill: parent
            anchors.margins: -(index + 1) * 3
            radius: frame.radius + (index + 1) * 3
            color: "transparent"
            border.width: 3
            border.color: Theme.tertiary
            opacity: frame.containsFocus ? 0.30 * (1 - index / 3) * 0.6 : 0
            Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }

    Rectangle {
        objectName: "loginFocusRing"
        anchors.fill: parent
        anchors.margins: -2
        radius: frame.radius + 2
        color: "transparent"
        border.width: 2
        border.color: frame.containsFocus ? Theme.focus : "transparent"
        Behavior on border.color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
    }
}
