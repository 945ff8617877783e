import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The players' exit question: Cancel (focused first) and Exit, each in a focus frame; a tap
// outside or a back key closes it as Cancel. `screenState` hears the answer. A private dialog
// until the shared confirm dialog lands.
Popup {
    id: dialog

    property PlayerScreenState screenState: null
    property string message: ""
    property bool exitChosen: false
    property Item returnFocus: null

    objectName: "playerExitDialog"
    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside
    anchors.centerIn: parent
    width: Math.min(460, (parent ? parent.width : 460) - 48)
    padding: 24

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
        if (screenState)
            screenState.exitDialogFinished(exitChosen)
    }

    background: Rectangle {
        radius: Theme.dialogRadius > 0 ? Theme.dialogRadius : 24
        color: Theme.surfaceContainerHigh
    }

    Column {
        width: dialog.availableWidth
        spacing: 16
        LayoutMirroring.enabled: dialog.parent ? dialog.parent.LayoutMirroring.enabled : false
        LayoutMirroring.childrenInherit: true
        Keys.onPressed: (event) => {
            if (!dialog.screenState || !dialog.screenState.isBackKey(event.key, event.modifiers, event.isAutoRepeat, event.nativeScanCode, event.text))
                return
            event.accepted = true
            dialog.exitChosen = false
            dialog.close()
        }
        Text {
            width: parent.width
            text: qsTranslate("exit_playback", "Exit Playback")
            horizontalAlignment: Text.AlignLeft
            font: Theme.headlineSmall
            color: Theme.onSurface
        }
        Text {
            width: parent.width
            wrapMode: Text.WordWrap
            text: dialog.message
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
                    objectName: "playerExitCancel"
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
                    objectName: "playerExitConfirm"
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
