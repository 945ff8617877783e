import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The Live TV section: the app bar and a body that is a spinner, an error with Retry, or the
// layout of categories, channels and the preview player. Every rule is in LiveTvScreenState.
FocusScope {
    id: root
    objectName: "liveTvScreen"

    // The section the sections shell shows (0 is Live TV).
    property int sectionIndex: navIndex.value
    readonly property alias screenState: liveState
    readonly property alias liveController: liveHandle.controller

    NavIndex { id: navIndex }
    LiveTvControllerHandle { id: liveHandle }
    FavoritesControllerHandle { id: favoritesHandle }

    LiveTvScreenState {
        id: liveState
        controller: liveHandle.controller
        favorites: favoritesHandle.controller
        tvMode: root.AppUiModeScope.tv
        viewportWidth: body.width
        viewportHeight: body.height
        searchLabel: qsTranslate("search", "Search")
        favoritesLabel: qsTranslate("favorites", "Favorites")
        allChannelsLabel: qsTranslate("all_channels", "All Channels")
        sectionIndex: root.sectionIndex
        rightToLeft: root.LayoutMirroring.enabled
    }

    AppRouteAware {
        name: "LiveTvScreen"
        onRouteVisible: liveState.routeVisible()
        onRouteCovered: liveState.routeCovered()
    }

    Component.onCompleted: UiSupport.callLater(() => {
        root.forceActiveFocus()
        liveState.start()
    })

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        id: appBar
        objectName: "liveAppBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: Theme.appBarHeight

        Text {
            horizontalAlignment: Text.AlignLeft
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: actions.left
            anchors.verticalCenter: parent.verticalCenter
            visible: !liveState.isSearchMode
            text: qsTranslate("live_tv", "Live TV")
            color: Theme.onSurface
            font: Theme.titleLarge
            elide: Text.ElideRight
        }

        // The read-only search box; the text is typed on the on-screen keyboard.
        TvFocusable {
            id: searchBox
            objectName: "liveSearchBox"
            visible: liveState.isSearchMode
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: actions.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            height: 42
            borderRadius: 12
            activeFocusOnTab: visible
            onTapped: liveState.openSearchMode(true)
            Keys.onPressed: (event) => {
                event.accepted = liveState.handleSearchBoxKey(event.key, event.modifiers, event.isAutoRepeat,
                                                              event.nativeScanCode, event.text)
            }

            Rectangle {
                anchors.fill: parent
                radius: 12
                color: searchBox.tvFocused ? Theme.alpha(Theme.focus, 0.2) : Theme.hairline
                border.width: searchBox.tvFocused ? 1.6 : 1
                border.color: searchBox.tvFocused ? Theme.focus : Theme.alpha(Theme.light, 0.28)
                Behavior on color { ColorAnimation { duration: 180 } }

                Text {
                    objectName: "liveSearchText"
                    horizontalAlignment: Text.AlignLeft
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: liveState.searchInput.length > 0 ? liveState.searchInput
                                                           : qsTranslate("search_channels_hint", "Search channels...")
                    textFormat: Text.PlainText
                    color: liveState.searchInput.length > 0 ? Theme.light
                           : (searchBox.tvFocused ? Theme.searchHighlight : Theme.mutedText)
                    font: Theme.bodyLarge
                    elide: Text.ElideRight
                }
            }
        }

        Row {
            id: actions
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            Rectangle {
                objectName: "sourcePill"
                visible: liveState.sourceName.length > 0
                anchors.verticalCenter: parent.verticalCenter
                height: sourceText.implicitHeight + 10
                width: sourceText.implicitWidth + 20
                radius: height / 2
                color: Theme.alpha(Theme.primaryContainer, 0.4)
                Text {
                    id: sourceText
                    anchors.centerIn: parent
                    text: liveState.sourceName
                    textFormat: Text.PlainText
                    color: Theme.onSurface
                    font.pixelSize: 12 * Theme.textScale
                    font.bold: true
                }
            }

            Text {
                objectName: "appBarFavorite"
                visible: liveState.hasSelectedChannel
                anchors.verticalCenter: parent.verticalCenter
                text: liveState.isSelectedChannelFavorite ? "\u2665" : "\u2661"
                color: liveState.isSelectedChannelFavorite ? Theme.primary : Theme.mutedText
                font.pixelSize: 22
            }

            TvFocusable {
                id: searchButton
                objectName: "searchButton"
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                borderRadius: 20
                activeFocusOnTab: true
                onTapped: liveState.isSearchMode ? liveState.closeSearch() : liveState.openSearchMode(false)

                Text {
                    anchors.centerIn: parent
                    text: liveState.isSearchMode ? "\u2715" : "\u2315"
                    color: Theme.onSurface
                    font.pixelSize: 20
                }
            }

            TvFocusable {
                id: refreshButton
                objectName: "refreshButton"
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                borderRadius: 20
                activeFocusOnTab: true
                enabled: !liveState.isCatalogLoading
                onTapped: liveState.refresh()
                ToolTip.visible: refreshHover.hovered
                ToolTip.text: qsTranslate("retry", "Refresh")

                Text {
                    anchors.centerIn: parent
                    text: "\u21BB"
                    color: Theme.onSurface
                    font.pixelSize: 22
                }
                HoverHandler { id: refreshHover }
            }
        }
    }

    Item {
        id: body
        objectName: "liveBody"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom

        TapHandler {
            onTapped: liveState.interaction()
        }

        AppSpinner {
            objectName: "catalogSpinner"
            anchors.centerIn: parent
            size: 40
            strokeWidth: 4
            visible: liveState.bodyKind === LiveTvScreenState.Loading
        }

        ErrorStateView {
            id: catalogError
            objectName: "catalogError"
            anchors.fill: parent
            visible: liveState.bodyKind === LiveTvScreenState.Error || liveState.bodyKind === LiveTvScreenState.Empty
            message: liveState.bodyKind === LiveTvScreenState.Error
                     ? liveState.catalogErrorMessage
                     : qsTranslate("no_live_channels", "No live channels found in this source.")
            onRetry: liveState.retryCatalog()
        }

        LiveTvLayoutLoader {
            anchors.fill: parent
            active: liveState.bodyKind === LiveTvScreenState.Layout
            screenState: liveState
            controller: liveHandle.controller
        }
    }

    Connections {
        target: liveState
        // Now, so that the keyboard opened next gives the focus back to the box; and again after
        // the frame unless the keyboard holds it.
        function onSearchFieldFocusRequested() {
            searchBox.forceActiveFocus()
            UiSupport.callLater(() => {
                if (liveState.isSearchMode && !liveState.isSearchKeyboardOpen)
                    searchBox.forceActiveFocus()
            })
        }
        function onRetryFocusRequested() {
            UiSupport.callLater(() => {
                if (root.activeFocus && catalogError.visible)
                    catalogError.focusRetry()
            })
        }
        function onSearchKeyboardRequested(text) {
            const keyboard = TvKeyboard.open(searchBox, {
                title: qsTranslate("search_channels", "Search Channels"),
                initialText: text,
                hintText: qsTranslate("search_channels_hint", "Search channels..."),
                arabic: UiSupport.rightToLeft,
                doneLabel: qsTranslate("search", "Search"),
                cancelLabel: qsTranslate("cancel", "Cancel")
            })
            if (!keyboard) {
                liveState.searchKeyboardClosed("", false, false)
                return
            }
            keyboard.finished.connect((typed, submitted) => liveState.searchKeyboardClosed(typed, true, submitted))
        }
        function onFavoriteSheetRequested(channelId, name, isFavorite) {
            favoriteSheet.channelId = channelId
            favoriteSheet.channelName = name
            favoriteSheet.isFavorite = isFavorite
            favoriteSheet.open()
        }
        function onFullscreenPushRequested() {
            const navigator = root.AppNavigator.navigator
            liveState.watchFullscreenRoute(navigator ? navigator.push(fullscreenPage, { screenState: liveState }, "LiveFullscreen") : null)
        }
    }

    Component {
        id: fullscreenPage
        LiveFullscreenPage { }
    }

    SnackBarHost {
        objectName: "favoriteErrorSnack"
        controller: liveState.snackBars
    }

    // The favourite action sheet: the channel, add or remove, cancel.
    Popup {
        id: favoriteSheet
        objectName: "favoriteSheet"
        property string channelId
        property string channelName
        property bool isFavorite: false
        modal: true
        focus: true
        width: Math.min(root.width, 560)
        x: (root.width - width) / 2
        y: root.height - height
        padding: 16
        margins: 0
        onOpened: sheetAction.forceActiveFocus()
        // The popup hands the focus to the window when it closes: the panel takes it back.
        onClosed: liveState.restorePanelFocus()
        background: Rectangle {
            color: Theme.surfaceContainerHigh
            radius: Theme.dialogRadius
        }

        Column {
            width: favoriteSheet.availableWidth
            spacing: 8
            // A popup is outside its view's mirroring: its content follows the view's.
            LayoutMirroring.enabled: root.LayoutMirroring.enabled
            LayoutMirroring.childrenInherit: true
            Column {
                width: parent.width
                Text {
                    objectName: "favoriteSheetTitle"
                    width: parent.width
                    text: favoriteSheet.channelName
                    horizontalAlignment: Text.AlignLeft
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.onSurface
                    font: Theme.titleMedium
                }
                Text {
                    width: parent.width
                    text: qsTranslate("favorites", "Favorites")
                    horizontalAlignment: Text.AlignLeft
                    color: Theme.onSurfaceVariant
                    font: Theme.bodyMedium
                }
            }
                TvFocusable {
                    id: sheetAction
                    objectName: "favoriteSheetAction"
                    width: parent.width
                    height: 52
                    borderRadius: 12
                    activeFocusOnTab: true
                    // Closed after the touch is delivered: the tile below sees the sheet open.
                    onTapped: {
                        liveState.toggleFavorite(favoriteSheet.channelId)
                        UiSupport.callLater(favoriteSheet.close)
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        text: (favoriteSheet.isFavorite ? "\u2661  " + qsTranslate("remove_from_favorites", "Remove from favorites")
                                                        : "\u2665  " + qsTranslate("add_to_favorites", "Add to favorites"))
                        color: Theme.onSurface
                        font: Theme.bodyLarge
                    }
                }
                TvFocusable {
                    objectName: "favoriteSheetCancel"
                    width: parent.width
                    height: 52
                    borderRadius: 12
                    activeFocusOnTab: true
                    onTapped: UiSupport.callLater(favoriteSheet.close)
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        text: "\u2715  " + qsTranslate("cancel", "Cancel")
                        color: Theme.onSurface
                        font: Theme.bodyLarge
                    }
                }
        }
    }
}
