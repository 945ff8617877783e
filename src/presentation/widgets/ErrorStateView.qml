import QtQuick
import Orvane

// Centred: the error outline icon, the message and a retry button whose text follows the
// current language.
Item {
    id: root

    property string message
    signal retry()

    // Gives the retry button the focus.
    function focusRetry() { button.forceActiveFocus() }

    implicitWidth: Math.max(messageText.implicitWidth, button.implicitWidth, 48) + 48
    implicitHeight: column.implicitHeight + 48

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.max(0, Math.min(Math.max(messageText.implicitWidth, button.implicitWidth, 48), root.width - 48))
        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error_outline"
            size: 48
            color: Theme.error
        }
        Item { width: 1; height: 12 }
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
        Item { width: 1; height: 16 }
        AppFilledButton {
            id: button
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            iconName: "refresh"
            text: qsTranslate("retry", "Try Again")
            onClicked: root.retry()
        }
    }
}
