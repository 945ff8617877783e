import QtQuick
import Orvane

// Centred: an icon (the inbox outline by default) and a message.
Item {
    id: root

    property string message
    property string icon: "inbox"

    implicitWidth: Math.max(messageText.implicitWidth, 48) + 48
    implicitHeight: column.implicitHeight + 48

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.max(0, Math.min(Math.max(messageText.implicitWidth, 48), root.width - 48))
        spacing: 12
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.icon
            size: 48
            color: Theme.onSurfaceVariant
        }
        Text {
            id: messageText
            width: parent.width
            text: root.message
            font: Theme.bodyLarge
            color: Theme.onSurface
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
}
