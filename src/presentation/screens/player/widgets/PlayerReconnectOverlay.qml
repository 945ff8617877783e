import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The "Reconnecting stream..." pill at the bottom centre; it never takes a pointer event.
Item {
    id: root

    property bool shown: false

    anchors.fill: parent

    Rectangle {
        id: pill
        objectName: "reconnectPill"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: row.implicitWidth + 28
        height: row.implicitHeight + 20
        radius: height / 2
        color: Theme.alpha(Theme.dark, 0.72)
        border.width: 1
        border.color: Theme.alpha(Theme.light, 0.14)
        opacity: root.shown ? 1 : 0
        visible: opacity > 0
        transform: Translate { y: root.shown ? 0 : pill.height * 0.08 }

        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10

            BusyIndicator {
                width: 14
                height: 14
                running: pill.visible
                anchors.verticalCenter: parent.verticalCenter
            }

            Text {
                text: qsTranslate("reconnecting_stream", "Reconnecting stream...")
                color: Theme.light
                font.pixelSize: 12
                font.bold: true
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
