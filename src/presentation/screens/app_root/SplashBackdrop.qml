import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The still splash: backdrop and logo, with a spinner while something is awaited. Drawn from
// the first frame, before any network or store work has finished.
Item {
    id: root
    property bool busy: false
    // What the spinner waits for; empty for none.
    property string status: ""
    property real logoScale: 1.0
    property real logoOpacity: 1.0

    KelvoBackdrop { anchors.fill: parent }

    Item {
        anchors.fill: parent
        anchors.margins: 24
        Image {
            id: logo
            anchors.centerIn: parent
            width: Math.min(parent.width, implicitWidth)
            height: Math.min(parent.height, implicitHeight)
            fillMode: Image.PreserveAspectFit
            source: "qrc:/Orvane/assets/images/launch_image.png"
            scale: root.logoScale
            opacity: root.logoOpacity
            smooth: true
        }
        Text {
            anchors.centerIn: parent
            visible: logo.status !== Image.Ready
            text: "\u25B6"
            font.pixelSize: 120
            color: Theme.focus
            scale: root.logoScale
            opacity: root.logoOpacity
        }
    }

    BusyIndicator {
        id: spinner
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: parent.height * 0.12
        running: root.busy
        visible: root.busy
    }

    Text {
        objectName: "splashStatus"
        anchors.top: spinner.bottom
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 48, 900)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        visible: root.busy && root.status !== ""
        text: root.status
        color: Theme.splashText
        font.pixelSize: 20 * Theme.textScale
    }
}
