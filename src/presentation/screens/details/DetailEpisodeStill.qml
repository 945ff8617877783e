import QtQuick
import Orvane

// An episode's still in a small rounded box; a play icon where there is none.
Rectangle {
    id: root
    required property string imageUrl

    width: 84
    height: 48
    radius: 6
    clip: true
    color: Theme.alpha(Theme.light, 0.10)

    Component {
        id: stillFallback
        Item { AppIcon { anchors.centerIn: parent; name: "play_arrow"; size: 22; color: Theme.light } }
    }
    LowEndNetworkImage {
        anchors.fill: parent
        imageUrl: root.imageUrl
        decodeWidth: 168
        decodeHeight: 96
        fallback: stillFallback
    }
}
