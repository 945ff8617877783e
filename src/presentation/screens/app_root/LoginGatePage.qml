import QtQuick
import Orvane

// The login state of the auth gate. Stand-in until the login screen lands: it shows the
// message the gate passes (a failure of the account decision), if any.
Item {
    id: page
    objectName: "loginScreen"
    property string message: ""

    Rectangle { anchors.fill: parent; color: Theme.canvas }
    Column {
        anchors.centerIn: parent
        spacing: 12
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Orvane"
            font: Theme.headlineMedium
            color: Theme.onSurface
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: page.message.length > 0
            text: page.message
            textFormat: Text.PlainText
            font: Theme.bodyMedium
            color: Theme.error
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
