import QtQuick
import Orvane

// A movie's detail page, pushed on the start-up home flow's navigator: backdrop, poster,
// badges, description, director, cast and two play buttons. Every rule is in
// MovieDetailScreenState.
FocusScope {
    id: page
    objectName: "movieDetailPage"

    property double titleId: 0
    property string listTitle: ""
    property Component playerComponent
    readonly property alias detail: detail
    readonly property bool wide: ScreenLayout.useMediaWideSidebarLayout(page, width, height)

    LayoutMirroring.enabled: UiSupport.rightToLeft
    LayoutMirroring.childrenInherit: true

    function play() {
        const navigator = page.AppNavigator.navigator
        const args = detail.playerArguments()
        if (navigator && page.playerComponent && detail.playEnabled)
            navigator.push(page.playerComponent, args, "MoviePlayer")
    }
    function ensureVisible(item, alignment) {
        const y = item.mapToItem(scroller.contentItem, 0, 0).y
        scrollAnimation.to = detail.scrollTarget(y, item.height, scroller.height, scroller.contentHeight, alignment)
        scrollAnimation.restart()
    }

    MovieDetailScreenState {
        id: detail
        titleId: page.titleId
        listTitle: page.listTitle
        backFocused: frame.backButton.activeFocus
        onMainActionFocusRequested: topPlay.forceActiveFocus()
    }
    AppRouteAware { name: "MovieDetailScreen" }

    DetailPageFrame {
        id: frame
        anchors.fill: parent
        focus: true
        detail: detail
        onBackRequested: { const navigator = page.AppNavigator.navigator; if (navigator) navigator.maybePop() }

        DetailBackdrop {
            anchors.fill: parent
            imageUrl: detail.poster
            fallbackIcon: "movie"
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
                spacing: 0

                DetailHeader {
                    width: parent.width
                    detail: detail
                    wide: page.wide
                    fallbackIcon: "movie"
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
                    DetailFocusFrame {
                        id: topPlayFrame
                        anchors.left: parent.left
                        width: page.wide ? implicitWidth : parent.width
                        property bool skippedFirst: false
                        onActiveFocusChanged: {
                            if (!activeFocus) return
                            if (!skippedFirst) { skippedFirst = true; return }
                            page.ensureVisible(topPlayFrame, 0.35)
                        }
                        AppFilledButton {
                            id: topPlay
                            objectName: "detailPlayTop"
                            width: page.wide ? implicitWidth : topPlayFrame.width - 4
                            focus: true
                            enabled: detail.playEnabled
                            focusPolicy: Qt.StrongFocus
                            iconName: "play_arrow"
                            text: page.wide ? qsTranslate("play_movie", "Play Movie") : qsTranslate("play", "Play")
                            leftPadding: 24
                            rightPadding: 24
                            topPadding: page.wide ? 16 : 14
                            bottomPadding: page.wide ? 16 : 14
                            onClicked: page.play()
                            Keys.onReturnPressed: page.play()
                            Keys.onEnterPressed: page.play()
                            KeyNavigation.up: frame.backButton
                            KeyNavigation.down: bottomPlay
                        }
                    }
                }
                Item { width: 1; height: detail.directorLine.length > 0 ? 24 : 0 }
                DetailPanel {
                    objectName: "detailDetailsPanel"
                    width: parent.width
                    visible: detail.directorLine.length > 0
                    height: visible ? implicitHeight : 0
                    title: qsTranslate("details", "Details")
                    Row {
                        anchors.left: parent.left
                        spacing: 8
                        AppIcon { name: "person"; size: 16; color: Theme.mutedText }
                        Text {
                            text: detail.directorLine
                            color: Theme.mutedText
                            font.pixelSize: 14 * Theme.textScale
                            lineHeight: 1.28
                        }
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
                Item { width: 1; height: 28 }
                DetailFocusFrame {
                    id: bottomPlayFrame
                    width: parent.width
                    onActiveFocusChanged: if (activeFocus) page.ensureVisible(bottomPlayFrame, 0.88)
                    AppFilledButton {
                        id: bottomPlay
                        objectName: "detailPlayBottom"
                        width: bottomPlayFrame.width - 4
                        height: 56
                        focus: true
                        enabled: detail.playEnabled
                        focusPolicy: Qt.StrongFocus
                        iconName: "play_arrow"
                        text: qsTranslate("play_movie", "Play Movie")
                        onClicked: page.play()
                        Keys.onReturnPressed: page.play()
                        Keys.onEnterPressed: page.play()
                        KeyNavigation.up: topPlay
                    }
                }
            }
        }
    }
}
