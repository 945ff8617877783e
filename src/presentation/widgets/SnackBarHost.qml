import QtQuick
import Orvane

// One screen's snack bar at the bottom centre; what shows and for how long is decided by
// `controller` (SnackBarHostState). Its text item is named objectName + "Text" for tests.
Rectangle {
    id: host
    required property SnackBarHostState controller
    property real bottomMargin: 24

    visible: host.controller.shown
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: host.bottomMargin
    z: 10
    width: Math.min((parent ? parent.width : 400) - 32, Math.max(280, snackText.implicitWidth + 40))
    height: snackText.implicitHeight + 28
    radius: Theme.snackBarRadius
    color: Theme.snackBarBackground

    Text {
        id: snackText
        objectName: host.objectName + "Text"
        anchors.fill: parent
        anchors.margins: 14
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        text: host.controller.text
        textFormat: Text.PlainText
        font: Theme.bodyMedium
        color: Theme.snackBarText
    }
}
