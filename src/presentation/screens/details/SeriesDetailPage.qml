pragma ComponentBehavior: Bound

import QtQuick
import Orvane

// A series' detail page, pushed on the start-up home flow's navigator: backdrop, poster,
// badges, director, description, cast and the seasons, each a card that opens to list its
// episodes; OK on an episode plays its season. Every rule is in SeriesDetailScreenState.
FocusScope {
    id: page
    objectName: "seriesDetailPage"

    property double titleId: 0
    property string listTitle: ""
    property Component playerComponent
    readonly property alias detail: detail
    readonly property bool wide: ScreenLayout.useMediaWideSidebarLayout(page, width, height)

    LayoutMirroring.enabled: UiSupport.rightToLeft
    LayoutMirroring.childrenInherit: true

    function play(seasonRow, episodeRow) {
        const navigator = page.AppNavigator.navigator
        const args = detail.playerArgumentsFor(seasonRow, episodeRow)
        if (navigator && page.playerComponent && Object.keys(args).length > 0)
            navigator.push(page.playerComponent, args, "SeriesPlayer")
    }
    function ensureVisible(item, alignment) {
        const y = item.mapToItem(scroller.contentItem, 0, 0).y
        scrollAnimation.to = detail.scrollTarget(y, item.height, scroller.height, scroller.contentHeight, alignment)
        scrollAnimation.restart()
    }

    SeriesDetailScreenState {
        id: detail
        titleId: page.titleId
        listTitle: page.listTitle
    }
    AppRouteAware { name: "SeriesDetailScreen" }

    DetailPageFrame {
        id: frame
        anchors.fill: parent
        focus: true
        detail: detail
        onBackRequested: { const navigator = page.AppNavigator.navigator; if (navigator) navigator.maybePop() }
        loadingSkeleton: true
        loadingMessage: detail.loadingMessage

        DetailBackdrop {
            anchors.fill: parent
            imageUrl: detail.poster
            fallbackIcon: "tv"
        }
        Flickable {
            id: scroller
            objectName: "detailScroller"
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.y + column.height + 28
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            NumberAnimation on contentY { id: scrollAnimation; running: false; duration: 220; easing.type: Easing.OutCubic }

            Column {
                id: column
                x: page.wide ? 40 : 16
                y: frame.topInset + (page.wide ? 24 : 10)
                width: scroller.width - 2 * x

                DetailHeader {
                    width: parent.width
                    detail: detail
                    wide: page.wide
                    fallbackIcon: "tv"
                    posterWidth: 240
                    narrowPosterWidth: 168
                    Row {
                        anchors.left: parent.left
                        visible: detail.directorLine.length > 0
                        spacing: 8
                        AppIcon { name: "person"; size: 16; color: Theme.mutedText }
                        Text {
                            text: detail.directorLine
                            color: Theme.mutedText
                            font.pixelSize: 14 * Theme.textScale
                        }
                    }
                    Text {
                        objectName: "detailDescription"
                        width: parent.width
                        text: detail.description
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        color: Theme.alpha(Theme.light, 0.84)
                        font: Theme.bodyLarge
                        lineHeight: 1.34
                    }
                }
                Item { width: 1; height: detail.hasCast ? 24 : 0 }
                DetailPanel {
                    objectName: "detailCastPanel"
                    width: parent.width
                    visible: detail.hasCast
                    height: visible ? implicitHeight : 0
                    title: qsTranslate("cast", "Cast")
                    DetailCastList {
                        width: parent.width
                        wide: page.wide
                        model: detail.castMembers
                    }
                }
                Item { width: 1; height: 24 }
                DetailPanel {
                    objectName: "detailEpisodesPanel"
                    width: parent.width
                    title: qsTranslate("episodes", "Episodes")
                    EmptyStateView {
                        width: parent.width
                        height: 160
                        visible: seasonRepeater.count === 0
                        message: detail.emptySeasonsText
                        icon: "inbox"
                    }
                    Repeater {
                        id: seasonRepeater
                        model: detail.seasons
                        delegate: DetailFocusFrame {
                            id: card
                            required property int index
                            required property string name
                            required property string subtitle
                            required property bool expanded
                            required property var episodes
                            required property int episodeCount
                            objectName: "seriesSeason_" + index
                            width: parent ? parent.width : 0
                            height: box.height + 16
                            borderRadius: 14
                            frameEnabled: !expanded
                            // The focus the opening moves to the first episode does not scroll.
                            property bool skipNextEpisodeScroll: false

                            function toggle() {
                                const open = detail.toggleSeason(card.index)
                                if (open && card.episodeCount > 0) {
                                    card.skipNextEpisodeScroll = true
                                    UiSupport.callLater(() => { const tile = tiles.itemAt(0); if (tile) tile.forceActiveFocus() })
                                }
                            }
                            onActiveFocusChanged: if (activeFocus && header.activeFocus) page.ensureVisible(card, card.index === 0 ? 0.35 : 0.08)

                            Rectangle {
                                id: box
                                width: parent.width
                                height: cardColumn.height
                                radius: 12
                                color: Theme.alpha(Theme.light, 0.05)
                                border.width: 1
                                border.color: Theme.alpha(Theme.light, 0.10)
                                Column {
                                    id: cardColumn
                                    width: parent.width
                                    TvFocusable {
                                        id: header
                                        objectName: "seriesSeasonHeader_" + card.index
                                        width: parent.width
                                        height: 60
                                        focus: true
                                        showFocusBorder: false
                                        activeFocusOnTab: true
                                        onTapped: card.toggle()
                                        Column {
                                            anchors.left: parent.left
                                            anchors.leftMargin: 14
                                            anchors.right: parent.right
                                            anchors.rightMargin: 48
                                            anchors.verticalCenter: parent.verticalCenter
                                            Text {
                                                width: parent.width
                                                text: card.name
                                                color: Theme.light
                                                font.weight: Font.Bold
                                                font.pixelSize: 16 * Theme.textScale
                                                horizontalAlignment: Text.AlignLeft
                                                elide: Text.ElideRight
                                            }
                                            Text {
                                                width: parent.width
                                                text: card.subtitle
                                                color: Theme.alpha(Theme.light, 0.72)
                                                font.pixelSize: 13 * Theme.textScale
                                                horizontalAlignment: Text.AlignLeft
                                            }
                                        }
                                        AppIcon {
                                            anchors.right: parent.right
                                            anchors.rightMargin: 14
                                            anchors.verticalCenter: parent.verticalCenter
                                            name: card.expanded ? "expand_less" : "expand_more"
                                            size: 24
                                            color: card.expanded ? Theme.light : Theme.mutedText
                                        }
                                    }
                                    Repeater {
                                        id: tiles
                                        model: card.episodes
                                        delegate: DetailFocusFrame {
                                            id: tileFrame
                                            required property int index
                                            required property var modelData
                                            objectName: "seriesEpisode_" + card.index + "_" + index
                                            width: cardColumn.width
                                            height: tileRow.height + 18
                                            borderRadius: 12
                                            onActiveFocusChanged: {
                                                if (!activeFocus) return
                                                if (card.skipNextEpisodeScroll) { card.skipNextEpisodeScroll = false; return }
                                                page.ensureVisible(tileFrame, 0.08)
                                            }
                                            TvFocusable {
                                                objectName: "seriesEpisodeTile_" + card.index + "_" + tileFrame.index
                                                width: parent.width
                                                height: parent.height
                                                focus: true
                                                showFocusBorder: false
                                                activeFocusOnTab: true
                                                onTapped: page.play(card.index, tileFrame.index)
                                                Row {
                                                    id: tileRow
                                                    x: 14
                                                    y: 6
                                                    width: parent.width - 28
                                                    spacing: 10
                                                    DetailEpisodeStill {
                                                        imageUrl: tileFrame.modelData.image
                                                    }
                                                    Column {
                                                        width: parent.width - 84 - 10 - 8 - 24
                                                        anchors.verticalCenter: parent.verticalCenter
                                                        Text {
                                                            width: parent.width
                                                            text: tileFrame.modelData.label
                                                            color: Theme.light
                                                            font.weight: Font.DemiBold
                                                            font.pixelSize: 14 * Theme.textScale
                                                            elide: Text.ElideRight
                                                            maximumLineCount: 1
                                                            horizontalAlignment: Text.AlignLeft
                                                        }
                                                        Text {
                                                            width: parent.width
                                                            visible: tileFrame.modelData.duration.length > 0
                                                            text: tileFrame.modelData.duration
                                                            color: Theme.alpha(Theme.light, 0.66)
                                                            font.pixelSize: 12 * Theme.textScale
                                                            horizontalAlignment: Text.AlignLeft
                                                        }
                                                    }
                                                    AppIcon {
                                                        anchors.verticalCenter: parent.verticalCenter
                                                        name: "play_arrow"
                                                        size: 24
                                                        color: Theme.light
                                                    }
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
