import QtQuick
import Orvane

// The players' snack bar: the state's current text at the bottom centre. A private one until the
// shared snack-bar host lands.
Item {
    id: root

    property PlayerScreenState screenState: null

    anchors.fill: parent

    Rectangle {
        objectName: "playerSnackBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(label.implicitWidth + 40, root.width - 32)
        height: label.implicitHeight + 24
        radius: 8
        color: Theme.playerSnackBar
        opacity: root.screenState && root.screenState.snackVisible ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }

        Text {
            id: label
            anchors.centerIn: parent
            width: Math.min(implicitWidth, root.width - 72)
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignLeft
            text: root.screenState && root.screenState.snackKey.length > 0
                  ? qsTranslate(root.screenState.snackKey, root.screenState.snackText) : ""
            color: Theme.light
            font: Theme.bodyMedium
        }
    }
}
