import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The shared confirm dialog (opened by showConfirmDialog / AppModals.confirm): the title, the
// content, Cancel (focused first) and the filled confirm action, each in a focus frame. A tap
// outside, Escape or back answers false.
Popup {
    id: dialog
    objectName: "confirmDialog"

    required property ModalAnswer answer
    property string titleText
    property string contentText
    property string confirmLabel
    property string cancelLabel
    property bool rightToLeft: false

    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(520, (parent ? parent.width : 520) - 48)
    padding: 24

    onOpened: cancelButton.forceActiveFocus()
    onClosed: answer.answer(false)

    function choose(confirmed) {
        answer.answer(confirmed)
        close()
    }

    background: Rectangle {
        radius: Theme.dialogRadius > 0 ? Theme.dialogRadius : 24
        color: Theme.surfaceContainerHigh
    }

    Column {
        width: dialog.availableWidth
        spacing: 16
        LayoutMirroring.enabled: dialog.rightToLeft
        LayoutMirroring.childrenInherit: true
        Text {
            objectName: "confirmDialogTitle"
            width: parent.width
            text: dialog.titleText
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            font: Theme.headlineSmall
            color: Theme.onSurface
        }
        Text {
            objectName: "confirmDialogContent"
            width: parent.width
            visible: text.length > 0
            wrapMode: Text.WordWrap
            text: dialog.contentText
            horizontalAlignment: Text.AlignLeft
            textFormat: Text.PlainText
            font: Theme.bodyMedium
            color: Theme.onSurfaceVariant
        }
        Row {
            anchors.right: parent.right
            spacing: 12
            DialogActionFocusFrame {
                AppTextButton {
                    id: cancelButton
                    objectName: "confirmDialogCancel"
                    text: dialog.cancelLabel
                    onClicked: dialog.choose(false)
                }
            }
            DialogActionFocusFrame {
                AppFilledButton {
                    objectName: "confirmDialogConfirm"
                    text: dialog.confirmLabel
                    onClicked: dialog.choose(true)
                }
            }
        }
    }
}
