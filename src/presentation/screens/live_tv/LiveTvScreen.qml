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
    }

    AppRouteAware {
        name: "LiveTvScreen"
        onRouteVisible: liveState.routeVisible()
        onRouteCovered: liveState.routeCovered()
    }

    Component.onCompleted: Qt.callLater(() => {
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
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: actions.left
            anchors.verticalCenter: parent.verticalCenter
            text: qsTranslate("live_tv", "Live TV")
            color: Theme.onSurface
            font: Theme.titleLarge
            elide: Text.ElideRight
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
                color: Qt.rgba(Theme.primaryContainer.r, Theme.primaryContainer.g, Theme.primaryContainer.b, 0.4)
                Text {
                    id: sourceText
                    anchors.centerIn: parent
                    text: liveState.sourceName
                    textFormat: Text.PlainText
                    color: Theme.onSurface
                    font.pixelSize: 12
                    font.bold: true
                }
            }

            Text {
                objectName: "appBarFavorite"
                visible: liveState.hasSelectedChannel
                anchors.verticalCenter: parent.verticalCenter
                text: liveState.isSelectedChannelFavorite ? "\u2665" : "\u2661"
                color: liveState.isSelectedChannelFavorite ? "#FF4FA3" : Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: 22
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

        Loader {
            id: layoutLoader
            anchors.fill: parent
            active: liveState.bodyKind === LiveTvScreenState.Layout
            sourceComponent: LiveTvLayout {
                screenState: liveState
                controller: liveHandle.controller
            }
        }
    }
}
