import QtQuick
import Orvane

// The body of the Live TV screen once there is something to show: three TV columns (categories,
// channels, preview) or the mobile form (preview on top, channel panel below).
Item {
    id: root

    required property LiveTvScreenState screenState
    required property LiveTvController controller
    readonly property bool tv: screenState.tvLayout
    readonly property real rowExtent: ScreenLayout.tvStandardSidebarItemExtent(root, Window.height)

    // Gives the player the focus (the screen does it once on start).
    function focusPlayer() {
        const panel = formLoader.item ? formLoader.item.playerPanel : null // qmllint disable
        if (panel)
            panel.surfaceFocus.forceActiveFocus()
    }

    Loader {
        id: formLoader
        anchors.fill: parent
        sourceComponent: root.tv ? tvForm : mobileForm
        onLoaded: Qt.callLater(root.focusPlayer) // qmllint disable
    }

    // The TV fullscreen page is open: nothing but black below it.
    Rectangle {
        objectName: "tvFullscreenBlack"
        anchors.fill: parent
        z: 1
        visible: root.screenState.isTvFullscreenOpen
        color: "black"
    }

    Component {
        id: mobileForm

        Item {
            readonly property alias playerPanel: mobilePlayer

            PlayerPanel {
                id: mobilePlayer
                objectName: "mobilePlayerPanel"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: LiveTvRules.mobilePlayerHeight(parent.width) + 60
                screenState: root.screenState // qmllint disable unqualified
                controller: root.controller // qmllint disable unqualified
            }
            Rectangle {
                id: mobileDivider
                anchors.top: mobilePlayer.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                height: 1
                color: Theme.divider
            }
            ChannelPanel {
                objectName: "mobileChannelPanel"
                anchors.top: mobileDivider.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                screenState: root.screenState // qmllint disable unqualified
                onChannelLongPressed: (row) => root.screenState.channelLongPressed(row)
            }
        }
    }

    Component {
        id: tvForm

        Flickable {
            id: tvFlick
            readonly property alias playerPanel: tvPlayer
            readonly property real available: Math.max(width - 24, 0)
            readonly property var widths: LiveTvRules.columnWidths(available)
            readonly property real headerSize: LiveTvRules.headerTextSize(root.rowExtent) // qmllint disable unqualified

            contentWidth: widths.rowWidth + 24
            contentHeight: height
            interactive: contentWidth > width
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Row {
                id: columns
                x: 12
                width: tvFlick.widths.rowWidth
                height: tvFlick.height
                spacing: 12

            TvPanelShell {
                id: categoriesPanel
                objectName: "tvCategoriesPanel"
                y: 12
                width: tvFlick.widths.categoryWidth
                height: tvFlick.height - 24
                title: qsTranslate("categories", "Categories")
                icon: "\u25A6"
                trailing: root.screenState.tvCategories.count // qmllint disable
                headerTextSize: tvFlick.headerSize
                onFocused: root.screenState.requestPanelFocus(LiveTvScreenState.CategoriesRegion) // qmllint disable unqualified
                Keys.onPressed: (event) => {
                    event.accepted = root.screenState.handleKeyEvent(LiveTvScreenState.CategoriesRegion, true, event.key,
                                                                     event.modifiers, event.isAutoRepeat,
                                                                     event.nativeScanCode, event.text)
                }
                Keys.onReleased: (event) => {
                    event.accepted = root.screenState.handleKeyEvent(LiveTvScreenState.CategoriesRegion, false, event.key,
                                                                     event.modifiers, event.isAutoRepeat,
                                                                     event.nativeScanCode, event.text)
                }

                Text {
                    anchors.centerIn: parent
                    visible: root.screenState.tvCategories.count === 0 // qmllint disable
                    text: qsTranslate("no_categories", "No categories")
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font: Theme.bodyMedium
                }

                TvCenteredSelectionList {
                    id: categoryList
                    objectName: "tvCategoryList"
                    anchors.fill: parent
                    itemExtent: root.rowExtent // qmllint disable unqualified
                    hasFocus: categoriesPanel.isFocused
                    model: root.screenState.tvCategories // qmllint disable unqualified
                    delegate: TvCategorySidebarTile {
                        required property int index
                        required property var model
                        categoryId: model.categoryId
                        name: model.name
                        channelCount: model.channelCount
                        isSynthetic: model.isSynthetic
                        width: ListView.view.width
                        itemExtent: root.rowExtent // qmllint disable unqualified
                        isSelected: categoryId === root.screenState.activeCategoryId // qmllint disable unqualified
                        isCursor: index === root.screenState.categoryCursorIndex // qmllint disable unqualified
                        panelHasFocus: categoriesPanel.isFocused // qmllint disable unqualified
                        onTapped: root.screenState.tvCategoryActivated(index) // qmllint disable unqualified
                    }
                }
            }

            TvPanelShell {
                id: channelsPanel
                objectName: "tvChannelsPanel"
                y: 12
                width: tvFlick.widths.channelWidth
                height: tvFlick.height - 24
                title: root.screenState.channelColumnTitleKey.length > 0 // qmllint disable unqualified
                       ? qsTranslate(root.screenState.channelColumnTitleKey, root.screenState.channelColumnTitle)
                       : root.screenState.channelColumnTitle
                icon: "\u25A3"
                trailing: root.screenState.channels.count // qmllint disable unqualified
                headerTextSize: tvFlick.headerSize
                onFocused: root.screenState.requestPanelFocus(LiveTvScreenState.ChannelsRegion) // qmllint disable unqualified
                Keys.onPressed: (event) => {
                    event.accepted = root.screenState.handleKeyEvent(LiveTvScreenState.ChannelsRegion, true, event.key,
                                                                     event.modifiers, event.isAutoRepeat,
                                                                     event.nativeScanCode, event.text)
                }
                Keys.onReleased: (event) => {
                    event.accepted = root.screenState.handleKeyEvent(LiveTvScreenState.ChannelsRegion, false, event.key,
                                                                     event.modifiers, event.isAutoRepeat,
                                                                     event.nativeScanCode, event.text)
                }

                Text {
                    anchors.fill: parent
                    anchors.margins: 24
                    visible: root.screenState.channels.count === 0 // qmllint disable unqualified
                    text: qsTranslate(root.screenState.channelEmptyKey, root.screenState.channelEmptyText) // qmllint disable unqualified
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font: Theme.bodyMedium
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }

                TvCenteredSelectionList {
                    id: channelList
                    objectName: "tvChannelList"
                    anchors.fill: parent
                    itemExtent: root.rowExtent // qmllint disable unqualified
                    hasFocus: channelsPanel.isFocused
                    model: root.screenState.channels // qmllint disable unqualified
                    delegate: TvChannelSidebarTile {
                        required property int index
                        required property var model
                        readonly property string channelId: model.channelId
                        name: model.name
                        logo: model.logo
                        isFavorite: model.isFavorite
                        width: ListView.view.width
                        itemExtent: root.rowExtent // qmllint disable unqualified
                        isSelected: channelId === root.screenState.selectedChannelId // qmllint disable unqualified
                        isCursor: index === root.screenState.channelCursorIndex // qmllint disable unqualified
                        panelHasFocus: channelsPanel.isFocused // qmllint disable unqualified
                        onTapped: root.screenState.tvChannelTapped(index) // qmllint disable unqualified
                        onLongPressed: root.screenState.requestFavoriteSheet(channelId) // qmllint disable unqualified
                    }
                }
            }

            PlayerPanel {
                id: tvPlayer
                objectName: "tvPlayerPanel"
                y: 12
                width: columns.width - tvFlick.widths.categoryWidth - tvFlick.widths.channelWidth - 24
                height: tvFlick.height - 24
                screenState: root.screenState // qmllint disable unqualified
                controller: root.controller // qmllint disable unqualified
            }
            }

            Connections {
                target: root.screenState // qmllint disable unqualified
                function onCenterCategoryRow(row) { categoryList.centerRow(row) }
                function onCenterChannelRow(row) { channelList.centerRow(row) }
                function onPanelFocusRequested(region) {
                    if (region === LiveTvScreenState.CategoriesRegion)
                        categoriesPanel.forceActiveFocus()
                    else if (region === LiveTvScreenState.ChannelsRegion)
                        channelsPanel.forceActiveFocus()
                    else
                        tvPlayer.surfaceFocus.forceActiveFocus()
                }
            }
            Component.onCompleted: {
                categoryList.centerRow(root.screenState.categoryCursorIndex) // qmllint disable unqualified
                channelList.centerRow(root.screenState.channelCursorIndex)
            }
        }
    }
}
