pragma ComponentBehavior: Bound
import QtQuick
import Orvane

// The Settings section: the session, data, library, language, interface-mode and saved-accounts
// cards in one column, or in two columns on a wide landscape TV. Every rule and action is
// SettingsScreenState's; this page lays the cards out and forwards taps and keys.
Item {
    id: screen
    objectName: "section_page_3"

    readonly property bool tv: AppUiModeScope.tv
    readonly property bool twoColumns: settings.twoColumns
    readonly property real gap: twoColumns ? 18 : 16
    readonly property real contentWidth: twoColumns ? settings.contentWidth(width)
                                                    : width - 2 * settings.pagePadding
    readonly property AppNavigator navigator: screen.AppNavigator.navigator

    SettingsScreenState {
        id: settings
        tvMode: screen.tv
        viewportSize: Qt.size(screen.width, screen.height)
    }

    function bootstrapFocus() {
        if (settings.takeFocusBootstrap())
            UiSupport.callLater(() => modeField.forceActiveFocus())
    }
    Component.onCompleted: bootstrapFocus()
    onTvChanged: bootstrapFocus()

    Rectangle { anchors.fill: parent; color: Theme.canvas }

    // The TV backdrop under the body: a dark diagonal gradient and two soft glows.
    Item {
        anchors.fill: body
        visible: screen.tv
        clip: true
        DiagonalGradient {
            anchors.fill: parent
            colors: Theme.settingsGradient
            stops: [0, 0.55, 1]
        }
        GlowOrb {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.rightMargin: -diameter / 3
            anchors.topMargin: -diameter / 3
            diameter: 520
            color: Theme.alpha(Theme.tertiary, 0.16)
        }
        GlowOrb {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.leftMargin: -diameter / 3
            anchors.bottomMargin: -diameter / 3
            diameter: 460
            color: Theme.alpha(Theme.backdropOrbIndigo, 0.14)
        }
    }

    // The app bar.
    Item {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: Theme.appBarHeight > 0 ? Theme.appBarHeight : 64

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            SettingsFocusFrame {
                id: backFrame
                visible: screen.navigator !== null && screen.navigator.depth > 1
                framed: screen.tv
                width: 48
                height: 48
                onContainsFocusChanged: if (containsFocus) screen.scrollToTop()
                TvFocusable {
                    id: backButton
                    objectName: "settingsBackButton"
                    width: parent.width
                    height: 44
                    showFocusBorder: false
                    activeFocusOnTab: true
                    borderRadius: 12
                    onTapped: if (screen.navigator) screen.navigator.maybePop()
                    AppIcon {
                        anchors.centerIn: parent
                        name: "arrow_back"
                        size: 24
                        mirrored: backButton.LayoutMirroring.enabled
                        color: Theme.onSurface
                    }
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTranslate("settings", "Settings")
                font: Theme.titleLarge
                color: Theme.onSurface
            }
        }
    }

    function scrollToTop() {
        if (settings.shouldScrollToTop(scroller.contentY)) {
            scrollAnimation.to = 0
            scrollAnimation.duration = 180
            scrollAnimation.restart()
        }
    }
    function reveal(card) {
        const y = card.mapToItem(scroller.contentItem, 0, 0).y
        const to = settings.revealBottomOffset(y, card.height, scroller.contentY, scroller.height, scroller.contentHeight)
        if (Math.abs(to - scroller.contentY) > 0.5) {
            scrollAnimation.to = to
            scrollAnimation.duration = 220
            scrollAnimation.restart()
        }
    }
    NumberAnimation { id: scrollAnimation; target: scroller; property: "contentY"; easing.type: Easing.OutCubic }

    Item {
        id: body
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }

    Flickable {
        id: scroller
        objectName: "settingsScroller"
        anchors.fill: body
        clip: true
        contentWidth: width
        contentHeight: cards.implicitHeight + 2 * settings.pagePadding
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: cards
            x: settings.pagePadding
            y: settings.pagePadding
            width: screen.contentWidth
            spacing: screen.gap

            // Row 1: the session card (half the width in two columns).
            Flow {
                width: cards.width
                SettingsSectionCard {
                    id: sessionCard
                    objectName: "settingsSessionCard"
                    width: screen.twoColumns ? settings.gridChildWidth(cards.width, 2, screen.gap) : cards.width
                    onContainsFocusChanged: if (containsFocus) UiSupport.callLater(() => screen.reveal(sessionCard))
                    title: qsTranslate("active_account", "Active Account")
                    iconName: "account_circle"
                    subtitle: settings.hasSession ? "" : qsTranslate("no_active_session", "No active session.")
                    tagText: settings.hasSession ? settings.sessionStatus : ""
                    tagColor: settings.sessionActive ? Theme.positive : Theme.negative

                    Text {
                        visible: !settings.hasSession
                        width: parent.width
                        text: qsTranslate("no_active_session", "No active session.")
                        horizontalAlignment: Text.AlignLeft
                        font: Theme.bodyMedium
                        color: Theme.onSurfaceVariant
                    }
                    Column {
                        visible: settings.hasSession
                        width: parent.width
                        SettingsInfoRow {
                            width: parent.width
                            label: qsTranslate("username", "Username")
                            value: settings.sessionUsername
                        }
                        SettingsInfoRow {
                            width: parent.width
                            label: qsTranslate("status", "Status")
                            value: settings.sessionStatus
                            pill: true
                            active: settings.sessionActive
                        }
                        SettingsInfoRow {
                            objectName: "settingsExpiryRow"
                            width: parent.width
                            label: qsTranslate("expiry", "Expiry")
                            value: settings.sessionExpiry
                        }
                        SettingsInfoRow {
                            width: parent.width
                            label: qsTranslate("connections", "Connections")
                            value: settings.sessionConnections
                        }
                    }
                    Item { width: 1; height: 16 }
                    SettingsFocusFrame {
                        width: settings.actionWidth(1, parent.width)
                        framed: screen.tv
                        SettingsActionButton {
                            objectName: "settingsAddAccountButton"
                            width: parent.width
                            text: qsTranslate("add_account", "Add Account")
                            iconName: "add"
                            running: settings.addingAccount
                            enabled: !settings.busy
                            onClicked: settings.addAccount(screen)
                        }
                    }
                }
            }

            // Row 2: data and library.
            Flow {
                width: cards.width
                spacing: screen.gap
                SettingsSectionCard {
                    id: dataCard
                    objectName: "settingsDataCard"
                    width: screen.twoColumns ? settings.gridChildWidth(cards.width, 2, screen.gap) : cards.width
                    onContainsFocusChanged: if (containsFocus) UiSupport.callLater(() => screen.reveal(dataCard))
                    title: qsTranslate("data", "Data")
                    subtitle: qsTranslate("data_hint", "Use reload after playlist changes. Use clear cache when app feels heavy or stale.")
                    iconName: "storage"
                    Flow {
                        id: dataActions
                        width: parent.width
                        spacing: 10
                        SettingsFocusFrame {
                            width: settings.actionWidth(2, dataActions.width)
                            framed: screen.tv
                            SettingsActionButton {
                                objectName: "settingsReloadButton"
                                width: parent.width
                                text: qsTranslate("reload_data", "Reload Xtream Data")
                                iconName: "sync"
                                running: settings.reloadingData
                                enabled: settings.canReload
                                onClicked: settings.reloadData()
                            }
                        }
                        SettingsFocusFrame {
                            width: settings.actionWidth(2, dataActions.width)
                            framed: screen.tv
                            SettingsActionButton {
                                objectName: "settingsClearCacheButton"
                                width: parent.width
                                text: qsTranslate("clear_cache", "Clear Cache")
                                iconName: "brush"
                                running: settings.clearingCache
                                enabled: !settings.busy
                                onClicked: settings.clearCache()
                            }
                        }
                    }
                }
                SettingsSectionCard {
                    id: libraryCard
                    objectName: "settingsLibraryCard"
                    width: screen.twoColumns ? settings.gridChildWidth(cards.width, 2, screen.gap) : cards.width
                    onContainsFocusChanged: if (containsFocus) UiSupport.callLater(() => screen.reveal(libraryCard))
                    title: qsTranslate("library_folders", "Library Folders")
                    subtitle: qsTranslate("library_folders_hint", "Remove all saved history or favorites in one tap.")
                    iconName: "bookmarks"
                    Flow {
                        id: libraryActions
                        width: parent.width
                        spacing: 10
                        SettingsFocusFrame {
                            width: settings.actionWidth(2, libraryActions.width)
                            framed: screen.tv
                            SettingsActionButton {
                                objectName: "settingsClearHistoryButton"
                                width: parent.width
                                text: qsTranslate("clear_recently_watched", "Clear Recently Watched")
                                iconName: "history_off"
                                running: settings.clearingRecentlyWatched
                                enabled: !settings.busy
                                onClicked: settings.clearRecentlyWatched(screen)
                            }
                        }
                        SettingsFocusFrame {
                            width: settings.actionWidth(2, libraryActions.width)
                            framed: screen.tv
                            SettingsActionButton {
                                objectName: "settingsClearFavoritesButton"
                                width: parent.width
                                text: qsTranslate("clear_favorites", "Clear Favorites")
                                iconName: "favorite_border"
                                running: settings.clearingFavorites
                                enabled: !settings.busy
                                onClicked: settings.clearFavorites(screen)
                            }
                        }
                    }
                }
            }

            // Row 3: language and interface mode, a third of the width each in two columns.
            Flow {
                width: cards.width
                spacing: screen.gap
                SettingsSectionCard {
                    id: languageCard
                    objectName: "settingsLanguageCard"
                    width: screen.twoColumns ? settings.gridChildWidth(cards.width, 3, screen.gap) : cards.width
                    onContainsFocusChanged: if (containsFocus) UiSupport.callLater(() => screen.reveal(languageCard))
                    title: qsTranslate("app_language", "App Language")
                    subtitle: qsTranslate("select_language", "Choose the language used across the app.")
                    iconName: "language"
                    SettingsFocusFrame {
                        width: parent.width
                        AppDropdownField {
                            id: languageField
                            objectName: "settingsLanguageField"
                            width: parent.width
                            labelText: qsTranslate("select_language", "Select language")
                            options: settings.languageLabels
                            currentIndex: settings.languageIndex
                            onActivated: (index) => settings.chooseLanguage(index)
                        }
                    }
                }
                SettingsSectionCard {
                    id: modeCard
                    objectName: "settingsModeCard"
                    width: screen.twoColumns ? settings.gridChildWidth(cards.width, 3, screen.gap) : cards.width
                    onContainsFocusChanged: if (containsFocus) UiSupport.callLater(() => screen.reveal(modeCard))
                    title: qsTranslate("app_ui_mode", "App Mode")
                    subtitle: qsTranslate("app_ui_mode_hint", "Choose whether the app should use the Mobile or TV interface.")
                    iconName: settings.modeIndex === 0 ? "tv" : "smartphone"
                    SettingsFocusFrame {
                        width: parent.width
                        AppDropdownField {
                            id: modeField
                            objectName: "settingsModeField"
                            width: parent.width
                            labelText: qsTranslate("app_ui_mode", "App Mode")
                            options: [qsTranslate("app_ui_mode_tv", "TV"), qsTranslate("app_ui_mode_mobile", "Mobile")]
                            currentIndex: settings.modeIndex
                            onActivated: (index) => settings.chooseMode(index)
                        }
                    }
                }
            }

            // Row 4: the saved accounts across the full width.
            SettingsSectionCard {
                id: accountsCard
                objectName: "settingsAccountsCard"
                width: cards.width
                onContainsFocusChanged: if (containsFocus) UiSupport.callLater(() => screen.reveal(accountsCard))
                title: qsTranslate("saved_accounts", "Saved Xtream Accounts")
                subtitle: "Switch between saved accounts or remove ones you no longer use."
                iconName: "manage_accounts"

                SettingsFocusFrame {
                    width: settings.actionWidth(1, parent.width)
                    framed: screen.tv
                    SettingsActionButton {
                        objectName: "settingsLogoutButton"
                        width: parent.width
                        filled: true
                        text: qsTranslate("logout", "Logout Active Account")
                        iconName: "logout"
                        enabled: settings.canLogout
                        onClicked: settings.logout()
                    }
                }
                Item { width: 1; height: 14 }
                Item {
                    visible: settings.accountsStatus === SettingsScreenState.Loading
                    width: parent.width
                    height: 40
                    AppSpinner { anchors.centerIn: parent; width: 24; height: 24 }
                }
                Text {
                    visible: settings.accountsStatus === SettingsScreenState.Failed
                    width: parent.width
                    text: settings.accountsError
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.WordWrap
                    font: Theme.bodyMedium
                    color: Theme.error
                }
                Text {
                    visible: settings.accountsStatus === SettingsScreenState.Empty
                    width: parent.width
                    text: qsTranslate("no_saved_accounts_yet", "No saved accounts yet.")
                    horizontalAlignment: Text.AlignLeft
                    font: Theme.bodyMedium
                    color: Theme.onSurfaceVariant
                }
                Column {
                    visible: settings.accountsStatus === SettingsScreenState.Accounts
                    width: parent.width
                    spacing: 10
                    Repeater {
                        model: settings.accounts
                        delegate: Item {
                            id: accountRow
                            required property int index
                            required property string label
                            required property string subtitle
                            required property bool active
                            width: parent ? parent.width : 0
                            height: 72

                            Rectangle {
                                anchors.fill: parent
                                radius: 16
                                color: Theme.alpha(Theme.surfaceContainerHigh, 0.7)
                                border.width: 1
                                border.color: accountRow.active
                                              ? Theme.alpha(Theme.primary, 0.35)
                                              : Theme.hairline
                            }
                            SettingsFocusFrame {
                                id: rowFrame
                                anchors.left: parent.left
                                anchors.right: removeFrame.left
                                anchors.rightMargin: 6
                                anchors.verticalCenter: parent.verticalCenter
                                framed: screen.tv
                                radius: 16
                                TvFocusable {
                                    id: rowButton
                                    objectName: "settingsAccountRow_" + accountRow.index
                                    width: parent.width
                                    height: 68
                                    showFocusBorder: false
                                    activeFocusOnTab: true
                                    borderRadius: 16
                                    enabled: !settings.busy && !accountRow.active
                                    onTapped: settings.switchAccount(accountRow.index)
                                    Row {
                                        anchors.fill: parent
                                        anchors.leftMargin: 14
                                        spacing: 12
                                        AppIcon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: accountRow.active ? "check_circle" : "account_circle"
                                            size: 26
                                            color: accountRow.active ? Theme.primary : Theme.onSurfaceVariant
                                        }
                                        Column {
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: parent.width - 60
                                            Text {
                                                width: parent.width
                                                text: accountRow.label
                                                textFormat: Text.PlainText
                                                horizontalAlignment: Text.AlignLeft
                                                elide: Text.ElideRight
                                                font: Theme.titleSmall
                                                color: Theme.onSurface
                                            }
                                            Text {
                                                width: parent.width
                                                text: accountRow.subtitle
                                                horizontalAlignment: Text.AlignLeft
                                                elide: Text.ElideRight
                                                font: Theme.bodySmall
                                                color: Theme.onSurfaceVariant
                                            }
                                        }
                                    }
                                }
                            }
                            SettingsFocusFrame {
                                id: removeFrame
                                anchors.right: parent.right
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                width: 52
                                framed: screen.tv
                                TvFocusable {
                                    objectName: "settingsRemoveAccount_" + accountRow.index
                                    width: parent.width
                                    height: 48
                                    enabled: !settings.busy
                                    showFocusBorder: false
                                    activeFocusOnTab: true
                                    borderRadius: 12
                                    onTapped: settings.removeAccount(accountRow.index, screen)
                                    Accessible.name: qsTranslate("remove_account", "Remove account")
                                    AppIcon {
                                        anchors.centerIn: parent
                                        name: "delete"
                                        size: 22
                                        color: settings.busy ? Theme.onSurfaceVariant : Theme.onSurface
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    SnackBarHost {
        objectName: "settingsSnackBar"
        controller: settings.snackBars
    }
}
