import QtQuick
import Orvane

// The loading skeletons' message line: a small spinner, 10 px, the message in small text.
Row {
    id: root
    property string message
    spacing: 10
    visible: message.length > 0
    height: visible ? implicitHeight : 0

    AppSpinner {
        anchors.verticalCenter: parent.verticalCenter
        running: root.visible
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: root.message
        font: Theme.bodySmall
        color: Theme.onSurfaceVariant
        textFormat: Text.PlainText
    }
}
