pragma ComponentBehavior: Bound

import QtQuick
import Orvane

// The TV form of the Live TV layout: the category column, the channel column and the preview,
// side by side (scrolling sideways when they do not fit).
Flickable {
    id: tvFlick

    required property LiveTvScreenState screenState
    required property LiveTvController controller
    required property real rowExtent
    readonly property alias playerPanel: tvPlayer
    readonly property real available: Math.max(width - 24, 0)
    readonly property var widths: LiveTvRules.columnWidths(available)
    readonly property real headerSize: LiveTvRules.headerTextSize(tvFlick.rowExtent)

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
        trailing: tvFlick.screenState.tvCategories.count
        headerTextSize: tvFlick.headerSize
        onFocused: tvFlick.screenState.requestPanelFocus(LiveTvScreenState.CategoriesRegion)
        Keys.onPressed: (event) => {
            event.accepted = tvFlick.screenState.handleKeyEvent(LiveTvScreenState.CategoriesRegion, true, event.key,
                                                             event.modifiers, event.isAutoRepeat,
                                                             event.nativeScanCode, event.text)
        }
        Keys.onReleased: (event) => {
            event.accepted = tvFlick.screenState.handleKeyEvent(LiveTvScreenState.CategoriesRegion, false, event.key,
                                                             event.modifiers, event.isAutoRepeat,
                                                             event.nativeScanCode, event.text)
        }

        Text {
            anchors.centerIn: parent
            visible: tvFlick.screenState.tvCategories.count === 0
            text: qsTranslate("no_categories", "No categories")
            color: Theme.mutedText
            font: Theme.bodyMedium
        }

        TvCenteredSelectionList {
            id: categoryList
            objectName: "tvCategoryList"
            anchors.fill: parent
            itemExtent: tvFlick.rowExtent
            hasFocus: categoriesPanel.isFocused
            model: tvFlick.screenState.tvCategories
            delegate: TvCategorySidebarTile {
                required property int index
                required property var model
                categoryId: model.categoryId
                name: model.name
                channelCount: model.channelCount
                isSynthetic: model.isSynthetic
                width: ListView.view.width
                itemExtent: tvFlick.rowExtent
                isSelected: categoryId === tvFlick.screenState.activeCategoryId
                isCursor: index === tvFlick.screenState.categoryCursorIndex
                panelHasFocus: categoriesPanel.isFocused
                onTapped: tvFlick.screenState.tvCategoryActivated(index)
            }
        }
    }

    TvPanelShell {
        id: channelsPanel
        objectName: "tvChannelsPanel"
        y: 12
        width: tvFlick.widths.channelWidth
        height: tvFlick.height - 24
        title: tvFlick.screenState.channelColumnTitleKey.length > 0
               ? qsTranslate(tvFlick.screenState.channelColumnTitleKey, tvFlick.screenState.channelColumnTitle)
               : tvFlick.screenState.channelColumnTitle
        icon: "\u25A3"
        trailing: tvFlick.screenState.channels.count
        headerTextSize: tvFlick.headerSize
        onFocused: tvFlick.screenState.requestPanelFocus(LiveTvScreenState.ChannelsRegion)
        Keys.onPressed: (event) => {
            event.accepted = tvFlick.screenState.handleKeyEvent(LiveTvScreenState.ChannelsRegion, true, event.key,
                                                             event.modifiers, event.isAutoRepeat,
                                                             event.nativeScanCode, event.text)
        }
        Keys.onReleased: (event) => {
            event.accepted = tvFlick.screenState.handleKeyEvent(LiveTvScreenState.ChannelsRegion, false, event.key,
                                                             event.modifiers, event.isAutoRepeat,
                                                             event.nativeScanCode, event.text)
        }

        Text {
            anchors.fill: parent
            anchors.margins: 24
            visible: tvFlick.screenState.channels.count === 0
            text: qsTranslate(tvFlick.screenState.channelEmptyKey, tvFlick.screenState.channelEmptyText)
            color: Theme.mutedText
            font: Theme.bodyMedium
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        TvCenteredSelectionList {
            id: channelList
            objectName: "tvChannelList"
            anchors.fill: parent
            itemExtent: tvFlick.rowExtent
            hasFocus: channelsPanel.isFocused
            model: tvFlick.screenState.channels
            delegate: TvChannelSidebarTile {
                required property int index
                required property var model
                readonly property string channelId: model.channelId
                name: model.name
                logo: model.logo
                isFavorite: model.isFavorite
                width: ListView.view.width
                itemExtent: tvFlick.rowExtent
                isSelected: channelId === tvFlick.screenState.selectedChannelId
                isCursor: index === tvFlick.screenState.channelCursorIndex
                panelHasFocus: channelsPanel.isFocused
                onTapped: tvFlick.screenState.tvChannelTapped(index)
                onLongPressed: tvFlick.screenState.requestFavoriteSheet(channelId)
            }
        }
    }

    PlayerPanel {
        id: tvPlayer
        objectName: "tvPlayerPanel"
        y: 12
        width: columns.width - tvFlick.widths.categoryWidth - tvFlick.widths.channelWidth - 24
        height: tvFlick.height - 24
        screenState: tvFlick.screenState
        controller: tvFlick.controller
    }
    }

    Connections {
        target: tvFlick.screenState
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
        categoryList.centerRow(tvFlick.screenState.categoryCursorIndex)
        channelList.centerRow(tvFlick.screenState.channelCursorIndex)
    }
}
