pragma ComponentBehavior: Bound
import QtQuick
import Orvane

// The video view of one player handle. A disposed handle (or none) shows an empty box of size
// 0 x 0. The picture item is keyed by the handle's engine controller: a new engine controller
// always gets a new item. Any number of views may show one handle; they all draw the frames its
// engine renders once.
Item {
    id: root

    property VideoPlayerController controller: null
    readonly property bool showsVideo: controller !== null && !controller.isDisposed
    // The picture item while one is shown.
    readonly property Item videoItem: repeater.count > 0 ? repeater.itemAt(0) : null

    implicitWidth: showsVideo ? controller.size.width : 0
    implicitHeight: showsVideo ? controller.size.height : 0
    visible: showsVideo

    Repeater {
        id: repeater
        model: root.showsVideo ? [root.controller.engine] : []

        MpvVideoItem {
            required property var modelData
            engine: modelData
            width: root.width
            height: root.height
        }
    }
}
