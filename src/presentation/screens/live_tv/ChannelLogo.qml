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
        color: Qt.rgba(0, 0, 0, 0.26)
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
        Item {
            Text {
                anchors.centerIn: parent
                text: "\u25A3"
                color: Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: root.metrics.icon // qmllint disable unqualified
            }
        }
    }

    Component {
        id: spinner
        Item {
            BusyIndicator {
                anchors.centerIn: parent
                width: root.metrics.spinner // qmllint disable unqualified
                height: root.metrics.spinner // qmllint disable unqualified
                running: true
            }
        }
    }
}
