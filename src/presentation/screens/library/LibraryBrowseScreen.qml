import QtQuick
import Orvane

// The layout of a library browse screen (movies or series, by its state): the app bar and a
// body that is the loading grid, the error with Retry, or the categories (a panel beside the
// grid on a TV, chips above it otherwise) with the folder header and the content area. Every
// rule is in `screenState` (LibraryScreenState).
FocusScope {
    id: root

    required property LibraryScreenState screenState
    readonly property bool wide: ScreenLayout.useMediaWideSidebarLayout(root, width, Window.height > 0 ? Window.height : height)
    // Retry held the focus when it was pressed: an error that comes back gives it the focus again.
    property bool retryHeldFocus: false
    readonly property bool smallPhone: ScreenLayout.useMediaSmallPhoneLayout(root, width, Window.height > 0 ? Window.height : height)

    Binding {
        target: root.screenState.grid
        property: "smallPhoneLayout"
        value: root.smallPhone
    }
    Binding {
        target: root.screenState.nav
        property: "itemExtent"
        value: ScreenLayout.tvStandardSidebarItemExtent(root, root.Window.height > 0 ? root.Window.height : root.height)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        id: appBar
        objectName: "libraryAppBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: Theme.appBarHeight

        Text {
            objectName: "libraryTitle"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: actions.left
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignLeft
            visible: root.screenState.interactionMode !== 1
            text: root.screenState.title
            color: Theme.onSurface
            font: Theme.titleLarge
            elide: Text.ElideRight
        }

        // The read-only search box: the query is typed on the on-screen keyboard.
        TvFocusable {
            id: searchBox
            objectName: "librarySearchBox"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: actions.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            height: 42
            borderRadius: 12
            visible: root.screenState.interactionMode === 1
            activeFocusOnTab: visible
            onVisibleChanged: if (visible) UiSupport.callLater(() => { if (searchBox) searchBox.forceActiveFocus() })
            onTapped: root.screenState.openSearchKeyboard()
            Keys.onPressed: event => {
                if (event.isAutoRepeat)
                    return;
                const handled = root.screenState.searchBoxKey(event.key);
                if (handled === 2)
                    searchBox.nextItemInFocusChain(true).forceActiveFocus();
                event.accepted = handled !== 0;
            }
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: searchBox.activeFocus ? Theme.alpha(Theme.focus, 0.12) : Theme.alpha(Theme.light, 0.06)
                border.width: searchBox.activeFocus ? 1.6 : 1
                border.color: searchBox.activeFocus ? Theme.focus : Theme.alpha(Theme.light, 0.2)
                Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
            }
            AppIcon {
                id: searchIcon
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 20
                color: searchBox.activeFocus ? Theme.focus : Theme.onSurface
            }
            Text {
                objectName: "librarySearchText"
                anchors.left: searchIcon.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                readonly property bool empty: root.screenState.searchText.length === 0
                text: empty ? root.screenState.searchHint : root.screenState.searchText
                color: empty ? (searchBox.activeFocus ? Theme.searchHighlight : Theme.alpha(Theme.light, 0.5)) : Theme.onSurface
                font: Theme.bodyLarge
                elide: Text.ElideRight
            }
        }

        Row {
            id: actions
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            TvFocusable {
                id: searchToggle
                objectName: "librarySearchToggle"
                width: 44
                height: 44
                borderRadius: 22
                activeFocusOnTab: true
                onTapped: root.screenState.toggleSearch()
                AppIcon {
                    anchors.centerIn: parent
                    name: root.screenState.interactionMode === 1 ? "close" : "search"
                    size: 22
                    color: Theme.onSurface
                }
            }
            TvFocusable {
                id: filtersButton
                objectName: "libraryFiltersButton"
                width: 44
                height: 44
                borderRadius: 22
                activeFocusOnTab: true
                onTapped: root.screenState.openFilters()
                AppIcon {
                    anchors.centerIn: parent
                    name: "menu"
                    size: 22
                    color: !root.screenState.filtersActive ? Theme.onSurface
                           : root.screenState.filtersActiveInFocusColour ? Theme.focus : Theme.primary
                }
            }
            TvFocusable {
                id: reloadButton
                objectName: "libraryReloadButton"
                width: 44
                height: 44
                borderRadius: 22
                activeFocusOnTab: true
                onTapped: root.screenState.reloadFromTopBar()
                AppIcon {
                    anchors.centerIn: parent
                    visible: !root.screenState.isReloading
                    name: "refresh"
                    size: 22
                    color: Theme.onSurface
                }
                AppSpinner {
                    objectName: "libraryReloadSpinner"
                    anchors.centerIn: parent
                    visible: root.screenState.isReloading
                    size: 18
                    strokeWidth: 2
                }
            }
        }
    }

    Item {
        id: body
        objectName: "libraryBody"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom

        LoadingSkeletonGrid {
            objectName: "libraryBodyLoading"
            anchors.fill: parent
            visible: root.screenState.bodyKind === LibraryScreenState.BodyLoading
            itemCount: 8
            columnCount: 2
            message: root.screenState.bodyMessage
        }
        ErrorStateView {
            id: bodyError
            objectName: "libraryBodyError"
            anchors.fill: parent
            visible: root.screenState.bodyKind === LibraryScreenState.BodyError
            message: root.screenState.bodyMessage
            onRetry: {
                root.retryHeldFocus = true
                root.screenState.retry()
            }
            onVisibleChanged: if (visible && root.retryHeldFocus) UiSupport.callLater(bodyError.focusRetry)
        }

        Item {
            id: content
            objectName: "libraryContent"
            anchors.fill: parent
            visible: root.screenState.bodyKind === LibraryScreenState.BodyContent
            onVisibleChanged: {
                if (!visible || !root.retryHeldFocus)
                    return
                // The categories take the focus Retry had.
                root.retryHeldFocus = false
                if (root.wide)
                    UiSupport.callLater(() => panel.focusRow(root.screenState.nav.selectedRow))
            }

            LibraryCategoryPanel {
                id: panel
                objectName: "libraryCategoryPanel"
                visible: root.wide
                active: root.wide
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: root.wide ? Math.max(170, Math.min(220, root.width * 0.2)) : 0
                nav: root.screenState.nav
            }
            Rectangle {
                id: divider
                visible: root.wide
                anchors.left: panel.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: root.wide ? 1 : 0
                color: Theme.divider
            }
            LibraryCategoryChips {
                id: chips
                objectName: "libraryCategoryChips"
                visible: !root.wide
                active: !root.wide
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: root.wide ? 0 : implicitHeight
                nav: root.screenState.nav
            }
            LibraryFolderHeader {
                id: header
                objectName: "libraryFolderHeader"
                anchors.left: divider.right
                anchors.right: parent.right
                anchors.top: chips.bottom
                nav: root.screenState.nav
                title: root.screenState.headerTitle
                hasCategory: root.screenState.headerHasCategory
                categoryId: root.screenState.headerCategoryId
                showsSearchResults: root.screenState.showsSearchResults
            }

            Item {
                id: area
                objectName: "libraryContentArea"
                anchors.left: divider.right
                anchors.right: parent.right
                anchors.top: header.bottom
                anchors.bottom: parent.bottom

                LoadingSkeletonGrid {
                    objectName: "libraryContentLoading"
                    anchors.fill: parent
                    visible: root.screenState.contentKind === LibraryScreenState.ContentSkeleton
                    itemCount: 8
                    columnCount: 2
                    message: root.screenState.contentMessage
                }
                ErrorStateView {
                    id: contentError
                    objectName: "libraryContentError"
                    anchors.fill: parent
                    visible: root.screenState.contentKind === LibraryScreenState.ContentError
                    message: root.screenState.contentMessage
                    onRetry: {
                        root.retryHeldFocus = true
                        root.screenState.retryContent()
                    }
                    onVisibleChanged: if (visible && root.retryHeldFocus) UiSupport.callLater(contentError.focusRetry)
                }
                AppSpinner {
                    objectName: "librarySearchSpinner"
                    anchors.centerIn: parent
                    visible: root.screenState.contentKind === LibraryScreenState.ContentSpinner
                    size: 26
                    strokeWidth: 2.4
                }
                LibraryPosterGrid {
                    objectName: "libraryPosterGrid"
                    anchors.fill: parent
                    visible: root.screenState.contentKind === LibraryScreenState.ContentGrid
                    gridState: root.screenState.grid
                    // The shell's sidebar holds the entry focus.
                    autofocusFirstCard: false
                }
            }
        }
    }

    SnackBarHost {
        objectName: "librarySnackBar"
        controller: root.screenState.snackBars
    }
}
