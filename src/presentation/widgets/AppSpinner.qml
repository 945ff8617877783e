import QtQuick
import Orvane

// A small turning progress arc in the progress colour.
AppIcon {
    id: root
    property bool running: visible
    name: "progress_arc"
    color: Theme.progress
    size: 14
    strokeWidth: 2
    RotationAnimator on rotation {
        from: 0; to: 360
        duration: 900
        loops: Animation.Infinite
        running: root.running
    }
}
