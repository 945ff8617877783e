import QtQuick
import QtQuick.Controls.Basic
import Orvane

// "Remove account": the prompt, Cancel (focused first) and Remove, each in a focus frame. A tap
// outside or back counts as Cancel.
Popup {
    id: dialog
    objectName: "removeAccountDialog"

    property string prompt
    property int row: -1
    property bool confirmed: false
    // The element that had focus before the question gets it back afterwards.
    property Item returnFocus: null
    signal answered(int row, bool confirmed)

    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(480, (parent ? parent.width : 480) - 48)
    padding: 24

    function ask(accountRow, text) {
        row = accountRow
        prompt = text
        open()
    }

    onAboutToShow: {
        confirmed = false
        returnFocus = Window.activeFocusItem
    }
    onOpened: cancelButton.forceActiveFocus()
    onClosed: {
        if (returnFocus)
            returnFocus.forceActiveFocus()
        returnFocus = null
        answered(row, confirmed)
    }

    background: Rectangle {
        radius: Theme.dialogRadius > 0 ? Theme.dialogRadius : 24
        color: Theme.surfaceContainerHigh
    }

    Column {
        width: dialog.availableWidth
        spacing: 16
        // A popup is outside its view's mirroring: its content follows the view's.
        LayoutMirroring.enabled: dialog.parent ? dialog.parent.LayoutMirroring.enabled : false
        LayoutMirroring.childrenInherit: true
        Text {
            width: parent.width
            text: qsTranslate("remove_account", "Remove account")
            horizontalAlignment: Text.AlignLeft
            font: Theme.headlineSmall
            color: Theme.onSurface
        }
        Text {
            objectName: "removeAccountPrompt"
            width: parent.width
            wrapMode: Text.WordWrap
            text: dialog.prompt
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            font: Theme.bodyMedium
            color: Theme.onSurfaceVariant
        }
        Row {
            anchors.right: parent.right
            spacing: 12
            DialogActionFocusFrame {
                Button {
                    id: cancelButton
                    objectName: "removeAccountCancel"
                    flat: true
                    text: qsTranslate("cancel", "Cancel")
                    contentItem: Text {
                        text: cancelButton.text
                        font: Theme.labelLarge
                        color: Theme.primary
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle { radius: height / 2; color: "transparent" }
                    onClicked: { dialog.confirmed = false; dialog.close() }
                }
            }
            DialogActionFocusFrame {
                Button {
                    id: removeButton
                    objectName: "removeAccountConfirm"
                    text: qsTranslate("remove", "Remove")
                    contentItem: Text {
                        text: removeButton.text
                        font: Theme.labelLarge
                        color: Theme.onError
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle { radius: height / 2; color: Theme.error }
                    onClicked: { dialog.confirmed = true; dialog.close() }
                }
            }
        }
    }
}
