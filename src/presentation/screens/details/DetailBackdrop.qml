import QtQuick
import Orvane

// The darkened full-page backdrop of a detail page. The image is decoded by width only, so it
// keeps its own aspect and is cropped to fill the page.
Item {
    id: root
    required property string imageUrl
    required property string fallbackIcon

    Component {
        id: blank
        Item {}
    }
    // Without an address, while the image loads and where it failed.
    Rectangle {
        objectName: "detailBackdropPlaceholder"
        anchors.fill: parent
        visible: root.imageUrl.length === 0 || backdropImage.showsPlaceholder || backdropImage.showsFallback
        color: Theme.detailBackdrop
        AppIcon {
            anchors.centerIn: parent
            name: root.fallbackIcon
            size: 72
            color: Theme.alpha(Theme.light, 0.12)
        }
    }
    LowEndNetworkImage {
        id: backdropImage
        objectName: "detailBackdropImage"
        anchors.fill: parent
        visible: root.imageUrl.length > 0
        imageUrl: root.imageUrl
        decodeWidth: 1280
        fit: Image.PreserveAspectCrop
        placeholder: blank
        fallback: blank
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.detailBackdropVeil[0] }
            GradientStop { position: 0.34; color: Theme.detailBackdropVeil[1] }
            GradientStop { position: 0.68; color: Theme.detailBackdropVeil[2] }
            GradientStop { position: 1.0; color: Theme.detailBackdropVeil[3] }
        }
    }
}
