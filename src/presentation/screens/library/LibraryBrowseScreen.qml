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
            text: root.screenState.title
            color: Theme.onSurface
            font: Theme.titleLarge
            elide: Text.ElideRight
        }

        Row {
            id: actions
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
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
            onVisibleChanged: if (visible && root.retryHeldFocus) Qt.callLater(bodyError.focusRetry) // qmllint disable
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
                    Qt.callLater(() => panel.focusRow(root.screenState.nav.selectedRow)) // qmllint disable
            }

            LibraryCategoryPanel {
                id: panel
                objectName: "libraryCategoryPanel"
                visible: root.wide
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
                categoryId: root.screenState.headerCategoryId // qmllint disable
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
                    onVisibleChanged: if (visible && root.retryHeldFocus) Qt.callLater(contentError.focusRetry) // qmllint disable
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
