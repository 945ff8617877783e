import QtQuick
import Orvane

// The darkened full-page backdrop of a detail page. The image is decoded by width only, so it
// keeps its own aspect and is cropped to fill the page.
Item {
    id: root
    required property string imageUrl
    required property string fallbackIcon

    Component {
        id: placeholderBox
        Rectangle {
            color: Theme.detailBackdrop
            AppIcon {
                anchors.centerIn: parent
                name: root.fallbackIcon // qmllint disable unqualified
                size: 72
                color: Qt.rgba(1, 1, 1, 0.12)
            }
        }
    }
    Loader {
        anchors.fill: parent
        active: root.imageUrl.length === 0
        sourceComponent: placeholderBox
    }
    LowEndNetworkImage {
        objectName: "detailBackdropImage"
        anchors.fill: parent
        visible: root.imageUrl.length > 0
        imageUrl: root.imageUrl
        decodeWidth: 1280
        fit: Image.PreserveAspectCrop
        placeholder: placeholderBox
        fallback: placeholderBox
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0.14, 0.06, 0.22, 0.12) }
            GradientStop { position: 0.34; color: Qt.rgba(0.08, 0.04, 0.12, 0.55) }
            GradientStop { position: 0.68; color: Qt.rgba(0.02, 0.02, 0.04, 0.88) }
            GradientStop { position: 1.0; color: Qt.rgba(0.01, 0.01, 0.02, 0.97) }
        }
    }
}
