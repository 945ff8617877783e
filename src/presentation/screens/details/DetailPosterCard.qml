import QtQuick
import Orvane

// The poster of a detail page: a rounded clipped box with the image, or the fallback icon.
Rectangle {
    id: root
    required property string imageUrl
    required property string fallbackIcon

    radius: 14
    clip: true
    color: Theme.surfaceContainerHighest

    Component {
        id: blank
        Item {}
    }
    LowEndNetworkImage {
        id: posterImage
        objectName: "detailPosterImage"
        anchors.fill: parent
        imageUrl: root.imageUrl
        decodeWidth: Math.round(root.width * 2)
        decodeHeight: Math.round(root.height * 2)
        fallback: blank
    }
    AppIcon {
        objectName: "detailPosterFallbackIcon"
        anchors.centerIn: posterImage
        visible: posterImage.showsFallback
        name: root.fallbackIcon
        size: 56
        color: Theme.onSurfaceVariant
    }
}
