import QtQuick
import Orvane

// One title of a library grid: the poster (decoded at 360 x 540 through the bounded cache, the
// library's icon while loading and as fallback), the favourite heart (an indicator only), the
// title and the rating badge. Keys go to the grid's one press tracker first; the focus frame is
// drawn here. Sources are not assigned while the grid flicks fast.
TvFocusable {
    id: card

    required property LibraryGridState gridState
    required property int index
    required property var titleId
    required property string title
    required property string poster
    required property string ratingBadge
    readonly property bool favorite: {
        card.gridState.favoriteIds.revision // qmllint disable
        return card.gridState.favoriteIds.contains(card.titleId)
    }
    // The poster address shown: follows `poster` while posters load, blank otherwise.
    property string shownPoster: ""

    objectName: "libraryCard_" + index
    borderRadius: 12
    showFocusBorder: false
    activeFocusOnTab: true
    onTapped: card.gridState.openRequested(card.index)
    onLongPressed: card.gridState.favoriteActionRequested(card.index)
    onTvFocusedChanged: {
        if (tvFocused)
            card.gridState.cardFocused(card.index)
        else
            card.gridState.pressTracker.cardFocusChanged(card.index, false)
    }
    onPosterChanged: if (!card.gridState.postersEnabled) card.shownPoster = ""
    Keys.onPressed: (event) => {
        event.accepted = card.gridState.pressTracker.handleKeyEvent(card.index, true, event.key, event.modifiers,
                                                                    event.isAutoRepeat, event.nativeScanCode, event.text)
    }
    Keys.onReleased: (event) => {
        event.accepted = card.gridState.pressTracker.handleKeyEvent(card.index, false, event.key, event.modifiers,
                                                                    event.isAutoRepeat, event.nativeScanCode, event.text)
    }

    Binding {
        target: card
        property: "shownPoster"
        value: card.poster
        when: card.gridState.postersEnabled
        restoreMode: Binding.RestoreNone
    }

    // The focus frame: a 2-pixel ring and a soft outer ring while focused.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: 17
        color: "transparent"
        border.width: 3
        border.color: Qt.rgba(Theme.focus.r, Theme.focus.g, Theme.focus.b, 0.22)
        visible: card.tvFocused
    }
    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 14
        color: Theme.surfaceContainerHigh
        border.width: card.tvFocused ? 2 : 1
        border.color: card.tvFocused ? Theme.focus : Qt.rgba(1, 1, 1, 0.06)
        Behavior on border.color { ColorAnimation { duration: 120; easing.type: Easing.OutCubic } }

        Item {
            id: body
            anchors.fill: parent
            anchors.margins: 2

            LowEndNetworkImage {
                id: posterImage
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: caption.top
                imageUrl: card.shownPoster
                decodeWidth: 360
                decodeHeight: 540
                placeholder: posterIcon
                fallback: posterIcon
            }
            Component {
                id: posterIcon
                Item {
                    AppIcon {
                        anchors.centerIn: parent
                        name: card.gridState.placeholderIcon // qmllint disable
                        size: 40
                        color: Theme.onSurfaceVariant
                    }
                }
            }

            Rectangle {
                objectName: "libraryCardHeart"
                anchors.top: parent.top
                anchors.topMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 8
                width: 28
                height: 28
                radius: 14
                color: Qt.rgba(0, 0, 0, 0.45)
                AppIcon {
                    anchors.centerIn: parent
                    name: card.favorite ? "favorite" : "favorite_border"
                    size: 16
                    color: card.favorite ? "#FF4FA3" : "white"
                }
            }

            Item {
                id: caption
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: titleText.height + 20
                Text {
                    id: titleText
                    anchors.left: parent.left
                    anchors.leftMargin: 10
                    anchors.right: rating.visible ? rating.left : parent.right
                    anchors.rightMargin: rating.visible ? 8 : 10
                    anchors.top: parent.top
                    anchors.topMargin: 10
                    text: card.title
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    lineHeight: 1.2
                    color: Theme.onSurface
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
                LibraryRatingBadge {
                    id: rating
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.top: parent.top
                    anchors.topMargin: 10
                    visible: card.ratingBadge.length > 0
                    text: card.ratingBadge
                }
            }
        }
    }
}
