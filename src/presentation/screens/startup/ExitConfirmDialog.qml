import QtQuick
import QtQuick.Controls.Basic
import Orvane

// "Exit App?": Cancel (focused first) and Exit, each in a focus frame; a tap outside or back
// closes it as Cancel. `confirmation` hears the answer.
Popup {
    id: dialog
    property ExitConfirmation confirmation: null
    property bool exitChosen: false

    objectName: "exitDialog"
    modal: true
    dim: true
    // Back is handled by the dialog itself (see the content's key handler), in both interface
    // modes: the popup's own Escape handling is off, so one handler owns the key while open.
    closePolicy: Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 48)
    padding: 24

    // The element that had focus before the question gets it back afterwards.
    property Item returnFocus: null

    // A popup is no item: its window is the one of the item it is declared in.
    onAboutToShow: {
        exitChosen = false
        returnFocus = dialog.parent ? dialog.parent.Window.activeFocusItem : null
    }
    onOpened: cancelButton.forceActiveFocus()
    onClosed: {
        const target = returnFocus
        returnFocus = null
        if (target)
            target.forceActiveFocus()
        if (confirmation)
            confirmation.answer(exitChosen)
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
        Keys.onPressed: (event) => {
            if (!dialog.confirmation || !dialog.confirmation.isCloseKey(event.key, event.modifiers, event.isAutoRepeat, event.nativeScanCode, event.text))
                return
            event.accepted = true
            dialog.exitChosen = false
            dialog.close()
        }
        Text {
            width: parent.width
            text: qsTranslate("exit_app", "Exit App")
            horizontalAlignment: Text.AlignLeft
            font: Theme.headlineSmall
            color: Theme.onSurface
        }
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            text: qsTranslate("exit_confirm", "Are you sure you want to exit Orvane?")
            horizontalAlignment: Text.AlignLeft
            font: Theme.bodyMedium
            color: Theme.onSurfaceVariant
        }
        Row {
            anchors.right: parent.right
            spacing: 12
            DialogActionFocusFrame {
                Button {
                    id: cancelButton
                    objectName: "exitDialogCancel"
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
                    onClicked: { dialog.exitChosen = false; dialog.close() }
                }
            }
            DialogActionFocusFrame {
                Button {
                    id: exitButton
                    objectName: "exitDialogExit"
                    text: qsTranslate("exit", "Exit")
                    contentItem: Text {
                        text: exitButton.text
                        font: Theme.labelLarge
                        color: Theme.onPrimary
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle { radius: height / 2; color: Theme.primary }
                    onClicked: { dialog.exitChosen = true; dialog.close() }
                }
            }
        }
    }
}
