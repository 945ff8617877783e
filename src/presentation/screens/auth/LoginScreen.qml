import QtQuick
import Orvane

// The login page of the auth gate: the language, the logo, the gate's message, the form in
// Xtream or M3U mode and the saved accounts. Every rule is LoginScreenState's; this file only
// binds and lays out. TV: the fields open the on-screen keyboard; mobile: they are editable.
FocusScope {
    id: screen
    objectName: "loginScreen"

    property string message: ""
    readonly property bool tv: AppUiModeScope.tv
    readonly property bool rightToLeft: UiSupport.rightToLeft
    readonly property real pad: form.compact ? 12 : (tv ? 32 : 20)
    // TV texts are enlarged for reading from a distance; elsewhere the layout's text scale applies.
    function px(tvSize, font) { return tv ? tvSize * Theme.textScale : Math.round(font.pixelSize * form.textScale) }

    readonly property LoginScreenState formState: form

    LoginScreenState {
        id: form
        tvMode: screen.tv
        viewportSize: Qt.size(screen.width, screen.height)
        onKeyboardClosed: (field, followUp) => screen.follow(field, followUp)
        onFocusAfterRemoval: (row, field) => { if (row < 0) screen.fieldItem(field).forceActiveFocus() }
    }

    LanguageControllerHandle { id: language }

    function fieldItem(field) {
        switch (field) {
        case LoginScreenState.Server: return serverField
        case LoginScreenState.Username: return usernameField
        case LoginScreenState.Password: return passwordField
        default: return m3uField
        }
    }
    function follow(field, followUp) {
        const item = fieldItem(field)
        if (followUp === LoginScreenState.FocusField) {
            item.forceActiveFocus()
        } else if (followUp === LoginScreenState.FocusNext) {
            const next = item.nextItemInFocusChain(true)
            if (next)
                next.forceActiveFocus()
        }
    }
    function openKeyboard(field) { form.openKeyboard(field, fieldItem(field)) }
    function enterPressed(field) {
        const followUp = form.enterKeyFollowUp(field)
        if (followUp === LoginScreenState.FocusNext)
            follow(field, followUp)
        else
            UiSupport.hideInputMethod()
    }

    // Outside the TV interface Up and Down walk the controls, also from a text field.
    Keys.onPressed: (event) => {
        const step = form.arrowFocusStep(event.key)
        if (step === 0 || !screen.Window.activeFocusItem)
            return
        const next = screen.Window.activeFocusItem.nextItemInFocusChain(step > 0)
        if (next)
            next.forceActiveFocus()
        event.accepted = true
    }

    KelvoBackdrop {
        anchors.fill: parent

        Flickable {
            id: scroller
            objectName: "loginScroller"
            anchors.fill: parent
            contentWidth: width
            contentHeight: Math.max(height, cards.height + 2 * screen.pad)
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Grid {
                id: cards
                columns: screen.tv ? 2 : 1
                spacing: screen.tv ? 28 : (form.compact ? 12 : 18)
                width: Math.min(form.maxContentWidth, scroller.width - 2 * screen.pad)
                x: (scroller.width - width) / 2
                y: Math.max(screen.pad, (scroller.height - height) / 2)
                verticalItemAlignment: Grid.AlignVCenter

                // The info card: language, logo, subtitle, the gate's message (TV: saved accounts).
                Rectangle {
                    id: infoCard
                    objectName: "loginInfoCard"
                    width: screen.tv ? (cards.width - cards.spacing) * 10 / 22 : cards.width
                    height: infoColumn.implicitHeight + 2 * infoColumn.y
                    radius: 24
                    color: screen.tv ? Theme.alpha(Theme.glassPanel, 0.72) : Theme.alpha(Theme.glassPanel, 0.55)
                    border.color: Theme.softOutline

                    Column {
                        id: infoColumn
                        x: form.compact ? 14 : 22
                        y: form.compact ? 14 : 22
                        width: parent.width - 2 * x
                        spacing: form.compact ? 10 : 14

                        LoginFocusFrame {
                            form: screen.formState
                            scrollView: scroller
                            anchors.horizontalCenter: parent.horizontalCenter
                            radius: height / 2
                            width: languageButton.implicitWidth
                            TvFocusable {
                                id: languageButton
                                objectName: "loginLanguageSelector"
                                focus: true
                                autofocus: true
                                enabled: !form.loading
                                showFocusBorder: false
                                implicitWidth: languageRow.implicitWidth + 32
                                height: screen.tv ? 48 : 40
                                onTapped: languageMenu.open()
                                Rectangle {
                                    anchors.fill: parent
                                    radius: height / 2
                                    color: Theme.alpha(Theme.light, languageButton.tvFocused ? 0.12 : 0.06)
                                    border.color: Theme.softOutline
                                    Row {
                                        id: languageRow
                                        anchors.centerIn: parent
                                        spacing: 8
                                        AppIcon { name: "language"; size: 20; color: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
                                        Text {
                                            objectName: "loginLanguageLabel"
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: language.controller ? language.controller.label : ""
                                            font.pixelSize: screen.px(14.5, Theme.labelLarge)
                                            font.weight: Font.DemiBold
                                            color: Theme.onSurface
                                        }
                                        AppIcon { name: "arrow_drop_down"; size: 20; color: Theme.onSurfaceVariant; anchors.verticalCenter: parent.verticalCenter }
                                    }
                                }
                            }
                        }

                        Image {
                            objectName: "loginLogo"
                            anchors.horizontalCenter: parent.horizontalCenter
                            height: form.logoHeight
                            width: height
                            source: "qrc:/Orvane/assets/images/icon.png"
                            fillMode: Image.PreserveAspectFit
                            smooth: true
                            mipmap: true
                            Accessible.name: "Orvane"
                        }

                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: qsTranslate("sign_in_xtream", "Sign in with Xtream Codes")
                            font.pixelSize: screen.px(17, Theme.titleMedium)
                            font.weight: Font.ExtraBold
                            color: Theme.onSurface
                        }

                        Text {
                            objectName: "loginGateMessage"
                            visible: screen.message.length > 0
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: screen.message
                            textFormat: Text.PlainText
                            font.pixelSize: screen.px(14.5, Theme.bodyMedium)
                            color: Theme.error
                        }

                        LoginSavedAccountsLoader {
                            active: screen.tv
                            width: parent.width
                            form: screen.formState
                            scrollView: scroller
                            onRemoveRequested: (row) => removeDialog.ask(row, form.removalPrompt(row))
                        }
                    }
                }

                // The form card: title, mode, fields, submit (mobile: saved accounts).
                Rectangle {
                    id: formCard
                    objectName: "loginFormCard"
                    width: screen.tv ? (cards.width - cards.spacing) * 12 / 22 : cards.width
                    height: formColumn.implicitHeight + 2 * formPad
                    readonly property real formPad: form.compact ? 14 : 22
                    radius: 24
                    color: screen.tv ? Theme.alpha(Theme.glassPanel, 0.72) : Theme.alpha(Theme.glassPanel, 0.55)
                    border.color: Theme.softOutline

                    Column {
                        id: formColumn
                        width: Math.min(parent.width - 2 * formCard.formPad, form.maxFormWidth > 0 ? form.maxFormWidth : Infinity)
                        x: (parent.width - width) / 2
                        y: formCard.formPad
                        spacing: form.compact ? 10 : 14

                        Row {
                            width: parent.width // a mirrored layout starts it at the right edge
                            spacing: 10
                            AppIcon { name: "login"; mirrored: screen.rightToLeft; size: screen.tv ? 26 : 22; color: Theme.primary; anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTranslate("login", "Login")
                                font.pixelSize: screen.px(17, Theme.titleLarge)
                                font.weight: Font.ExtraBold
                                color: Theme.onSurface
                            }
                        }

                        LoginFocusFrame {
                            form: screen.formState
                            scrollView: scroller
                            width: parent.width
                            radius: 22
                            LoginModeSelector {
                                width: parent.width
                                form: screen.formState
                                tv: screen.tv
                                labelPixelSize: screen.px(15, Theme.labelLarge)
                            }
                        }

                        LoginFocusFrame {
                            visible: form.mode === LoginInputMode.Xtream
                            form: screen.formState
                            scrollView: scroller
                            width: parent.width
                            TvKeyboardTextField {
                                id: serverField
                                objectName: "login_server_field"
                                width: parent.width
                                height: form.fieldHeight
                                enabled: !form.loading
                                dense: form.compact
                                text: form.server
                                onTextChanged: if (text !== form.server) form.server = text
                                labelText: qsTranslate("server_url", "Server URL")
                                hintText: form.serverHint
                                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                                enterKeyType: Qt.EnterKeyNext
                                onOpenKeyboard: screen.openKeyboard(LoginScreenState.Server)
                                Connections { target: serverField.field; function onAccepted() { screen.enterPressed(LoginScreenState.Server) } }
                            }
                        }

                        LoginFocusFrame {
                            visible: form.mode === LoginInputMode.Xtream
                            form: screen.formState
                            scrollView: scroller
                            width: parent.width
                            TvKeyboardTextField {
                                id: usernameField
                                objectName: "login_username_field"
                                width: parent.width
                                height: form.fieldHeight
                                enabled: !form.loading
                                dense: form.compact
                                text: form.username
                                onTextChanged: if (text !== form.username) form.username = text
                                labelText: qsTranslate("username", "Username")
                                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                                enterKeyType: Qt.EnterKeyNext
                                onOpenKeyboard: screen.openKeyboard(LoginScreenState.Username)
                                Connections { target: usernameField.field; function onAccepted() { screen.enterPressed(LoginScreenState.Username) } }
                            }
                        }

                        LoginFocusFrame {
                            visible: form.mode === LoginInputMode.Xtream
                            form: screen.formState
                            scrollView: scroller
                            width: parent.width
                            TvKeyboardTextField {
                                id: passwordField
                                objectName: "login_password_field"
                                width: parent.width
                                height: form.fieldHeight
                                enabled: !form.loading
                                dense: form.compact
                                text: form.password
                                onTextChanged: if (text !== form.password) form.password = text
                                labelText: qsTranslate("password", "Password")
                                obscureText: !form.showPassword
                                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                                enterKeyType: Qt.EnterKeyDone
                                onOpenKeyboard: screen.openKeyboard(LoginScreenState.Password)
                                Connections { target: passwordField.field; function onAccepted() { screen.enterPressed(LoginScreenState.Password) } }
                                suffix: TvFocusable {
                                    id: eye
                                    objectName: "login_password_visibility"
                                    implicitWidth: 40
                                    implicitHeight: 40
                                    borderRadius: 20
                                    enabled: !form.loading
                                    onTapped: form.toggleShowPassword()
                                    AppIcon {
                                        anchors.centerIn: parent
                                        size: 22
                                        name: form.showPassword ? "visibility_off" : "visibility"
                                        color: eye.tvFocused ? Theme.focus : Theme.onSurfaceVariant
                                    }
                                }
                            }
                        }

                        LoginFocusFrame {
                            visible: form.mode === LoginInputMode.M3u
                            form: screen.formState
                            scrollView: scroller
                            width: parent.width
                            TvKeyboardTextField {
                                id: m3uField
                                objectName: "login_m3u_field"
                                width: parent.width
                                height: form.fieldHeight
                                enabled: !form.loading
                                dense: form.compact
                                text: form.m3uUrl
                                onTextChanged: if (text !== form.m3uUrl) form.m3uUrl = text
                                labelText: qsTranslate("m3u_url", "M3U URL")
                                hintText: form.m3uHint
                                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                                enterKeyType: Qt.EnterKeyDone
                                onOpenKeyboard: screen.openKeyboard(LoginScreenState.M3u)
                                Connections { target: m3uField.field; function onAccepted() { screen.enterPressed(LoginScreenState.M3u) } }
                            }
                        }

                        Text {
                            horizontalAlignment: Text.AlignLeft
                            visible: form.mode === LoginInputMode.M3u
                            width: parent.width
                            wrapMode: Text.WordWrap
                            text: qsTranslate("m3u_parse_hint", "The app extracts credentials only from Xtream-compatible M3U/get.php links that include username and password.")
                            font.pixelSize: screen.px(12.5, Theme.bodySmall)
                            color: Theme.onSurfaceVariant
                        }

                        LoginFocusFrame {
                            form: screen.formState
                            scrollView: scroller
                            width: parent.width
                            radius: screen.tv ? 20 : Theme.buttonRadius
                            AppFilledButton {
                                id: submitButton
                                objectName: "login_submit"
                                width: parent.width
                                height: screen.tv ? Math.max(50, Theme.buttonHeight) : (form.compact ? 42 : Theme.buttonHeight)
                                enabled: !form.loading
                                text: form.loading ? "" : qsTranslate("login", "Login")
                                iconName: form.loading ? "" : "login"
                                onClicked: form.submit()
                                AppSpinner {
                                    anchors.centerIn: parent
                                    visible: form.loading
                                    size: 18
                                }
                            }
                        }

                        LoginSavedAccountsLoader {
                            active: !screen.tv && form.savedAccountsVisible
                            width: parent.width
                            form: screen.formState
                            scrollView: scroller
                            onRemoveRequested: (row) => removeDialog.ask(row, form.removalPrompt(row))
                        }
                    }
                }
            }
        }
    }

    LoginLanguageMenu {
        id: languageMenu
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? Math.max(24, (parent.height - height) / 3) : 0
        languages: language.controller ? language.controller.languages : []
        currentCode: language.controller ? language.controller.code : ""
        onChosen: (code) => form.chooseLanguage(code)
    }

    LoginRemoveAccountDialog {
        id: removeDialog
        onAnswered: (row, confirmed) => { if (confirmed) form.removeAccount(row) }
    }

    // Each new snack bar replaces the one on screen.
    SnackBarHost {
        objectName: "loginSnackBar"
        controller: form.snackBars
    }
}
