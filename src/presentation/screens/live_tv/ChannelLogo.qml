import QtQuick
import QtQuick.Controls.Basic
import Orvane

// A channel logo in a rounded box, through the bounded image cache; a TV icon while there is none.
Item {
    id: root

    property string url: ""
    property real size: 40
    readonly property var metrics: LiveTvRules.logoMetrics(size)

    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: root.metrics.radius
        color: Theme.alpha(Theme.dark, 0.26)
        clip: true

        LowEndNetworkImage {
            anchors.fill: parent
            visible: root.url.trim().length > 0
            imageUrl: root.url.trim()
            decodeWidth: Math.ceil(root.size * 2)
            decodeHeight: Math.ceil(root.size * 2)
            fit: Image.PreserveAspectFit
            fallback: tvIcon
            placeholder: spinner
        }

        Loader {
            anchors.fill: parent
            active: root.url.trim().length === 0
            sourceComponent: tvIcon
        }
    }

    Component {
        id: tvIcon
        // Loaded to fill the logo's box, so it sizes itself from its own width.
        Item {
            id: iconBox
            readonly property var metrics: LiveTvRules.logoMetrics(iconBox.width)
            Text {
                anchors.centerIn: parent
                text: "\u25A3"
                color: Theme.mutedText
                font.pixelSize: Math.max(1, iconBox.metrics.icon)
            }
        }
    }

    Component {
        id: spinner
        Item {
            id: spinnerBox
            readonly property var metrics: LiveTvRules.logoMetrics(spinnerBox.width)
            BusyIndicator {
                anchors.centerIn: parent
                width: spinnerBox.metrics.spinner
                height: spinnerBox.metrics.spinner
                running: true
            }
        }
    }
}
