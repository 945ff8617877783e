import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The add-account dialog of Settings (opened by askForAccount): the Xtream fields or an M3U
// link; "Add & Switch" answers the credentials once they are valid, Cancel or back answers none.
// Its rules are AddAccountDialogState's.
Popup {
    id: dialog
    objectName: "settingsAddAccountDialog"

    required property ModalAnswer answer
    property bool rightToLeft: false
    readonly property bool tv: Theme.tvMode

    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(560, (parent ? parent.width : 560) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 32)
    padding: 24

    AddAccountDialogState {
        id: form
        onAccepted: dialog.accept()
        onKeyboardClosed: (field, followUp) => dialog.afterKeyboard(field, followUp)
    }

    onOpened: (form.mode === AddAccountDialogState.Xtream ? serverField : m3uField).forceActiveFocus()

    function accept() {
        answer.answer(form.resultMap())
        close()
    }
    function submit() {
        if (form.submit())
            accept()
        else if (form.mode === AddAccountDialogState.Xtream && serverField.text.length > 0)
            usernameField.forceActiveFocus()
    }
    function fieldItem(field) {
        switch (field) {
        case AddAccountDialogState.ServerField: return serverField
        case AddAccountDialogState.UsernameField: return usernameField
        case AddAccountDialogState.PasswordField: return passwordField
        default: return m3uField
        }
    }
    function afterKeyboard(field, followUp) {
        if (followUp === AddAccountDialogState.FocusNext)
            fieldItem(field + 1).forceActiveFocus()
        else
            fieldItem(field).forceActiveFocus()
    }

    background: Rectangle {
        radius: Theme.dialogRadius > 0 ? Theme.dialogRadius : 24
        color: Theme.surfaceContainerHigh
    }

    Flickable {
        anchors.fill: parent
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        LayoutMirroring.enabled: dialog.rightToLeft
        LayoutMirroring.childrenInherit: true

        Column {
            id: column
            width: parent.width
            spacing: 12

            Text {
                objectName: "settingsAddAccountTitle"
                width: parent.width
                text: qsTranslate("add_xtream_account", "Add Xtream Account")
                horizontalAlignment: Text.AlignLeft
                font: Theme.headlineSmall
                color: Theme.onSurface
            }
            AppSegmentedControl {
                id: modes
                objectName: "settingsAddAccountMode"
                width: parent.width
                options: [qsTranslate("xtream", "Xtream"), qsTranslate("m3u_url", "M3U URL")]
                iconNames: ["lock", "link"]
                currentIndex: form.mode === AddAccountDialogState.M3u ? 1 : 0
                onActivated: (index) => form.mode = index === 1 ? AddAccountDialogState.M3u : AddAccountDialogState.Xtream
            }
            SettingsFocusFrame {
                visible: form.mode === AddAccountDialogState.Xtream
                width: parent.width
                framed: dialog.tv
                TvKeyboardTextField {
                    id: serverField
                    objectName: "settingsAddAccountServer"
                    width: parent.width
                    labelText: qsTranslate("server_url", "Server URL")
                    hintText: form.serverHint
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                    enterKeyType: Qt.EnterKeyNext
                    text: form.server
                    onTextChanged: form.server = text
                    onOpenKeyboard: form.openKeyboard(AddAccountDialogState.ServerField, serverField)
                    Connections { target: serverField.field; function onAccepted() { usernameField.forceActiveFocus() } }
                }
            }
            SettingsFocusFrame {
                visible: form.mode === AddAccountDialogState.Xtream
                width: parent.width
                framed: dialog.tv
                TvKeyboardTextField {
                    id: usernameField
                    objectName: "settingsAddAccountUsername"
                    width: parent.width
                    labelText: qsTranslate("username", "Username")
                    inputMethodHints: Qt.ImhNoAutoUppercase
                    enterKeyType: Qt.EnterKeyNext
                    text: form.username
                    onTextChanged: form.username = text
                    onOpenKeyboard: form.openKeyboard(AddAccountDialogState.UsernameField, usernameField)
                    Connections { target: usernameField.field; function onAccepted() { passwordField.forceActiveFocus() } }
                }
            }
            SettingsFocusFrame {
                visible: form.mode === AddAccountDialogState.Xtream
                width: parent.width
                framed: dialog.tv
                TvKeyboardTextField {
                    id: passwordField
                    objectName: "settingsAddAccountPassword"
                    width: parent.width
                    labelText: qsTranslate("password", "Password")
                    obscureText: !form.passwordVisible
                    enterKeyType: Qt.EnterKeyDone
                    text: form.password
                    onTextChanged: form.password = text
                    onOpenKeyboard: form.openKeyboard(AddAccountDialogState.PasswordField, passwordField)
                    Connections { target: passwordField.field; function onAccepted() { dialog.submit() } }
                    suffix: TvFocusable {
                        objectName: "settingsAddAccountPasswordVisibility"
                        implicitWidth: 40
                        implicitHeight: 40
                        activeFocusOnTab: true
                        onTapped: form.togglePasswordVisible()
                        AppIcon {
                            anchors.centerIn: parent
                            name: form.passwordVisible ? "visibility_off" : "visibility"
                            size: 22
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }
            SettingsFocusFrame {
                visible: form.mode === AddAccountDialogState.M3u
                width: parent.width
                framed: dialog.tv
                TvKeyboardTextField {
                    id: m3uField
                    objectName: "settingsAddAccountM3u"
                    width: parent.width
                    labelText: qsTranslate("m3u_url", "M3U URL")
                    hintText: form.m3uHint
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                    enterKeyType: Qt.EnterKeyDone
                    text: form.m3uUrl
                    onTextChanged: form.m3uUrl = text
                    onOpenKeyboard: form.openKeyboard(AddAccountDialogState.M3uField, m3uField)
                    Connections { target: m3uField.field; function onAccepted() { dialog.submit() } }
                }
            }
            Text {
                visible: form.mode === AddAccountDialogState.M3u
                width: parent.width
                text: qsTranslate("m3u_parse_hint", "The app extracts credentials only from Xtream-compatible M3U/get.php links that include username and password.")
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.WordWrap
                font: Theme.bodySmall
                color: Theme.onSurfaceVariant
            }
            Row {
                anchors.right: parent.right
                spacing: 12
                DialogActionFocusFrame {
                    AppTextButton {
                        objectName: "settingsAddAccountCancel"
                        text: qsTranslate("cancel", "Cancel")
                        onClicked: dialog.close()
                    }
                }
                DialogActionFocusFrame {
                    AppFilledButton {
                        objectName: "settingsAddAccountSubmit"
                        text: qsTranslate("add_and_switch", "Add & Switch")
                        onClicked: dialog.submit()
                    }
                }
            }
        }
    }

    SnackBarHost {
        objectName: "settingsAddAccountSnackBar"
        // Below the dialog's box, clear of its buttons.
        parent: dialog.background
        anchors.bottom: undefined
        anchors.top: parent ? parent.bottom : undefined
        anchors.topMargin: 16
        controller: form.snackBars
    }
}
