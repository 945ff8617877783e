import QtQuick
import Orvane

// The look of a library card (LibraryPosterCard.qml): the focus frame, the poster with the
// library's icon while loading and as fallback, the favourite heart and the caption. Loaded
// asynchronously by the card, which keeps every rule and the focus.
Item {
    id: face

    required property LibraryPosterCard card
    // Read again whenever the favourite ids change (their revision moves).
    readonly property bool favorite: face.card.gridState.favoriteIds.revision >= 0
                                     && face.card.gridState.favoriteIds.contains(face.card.titleId)

    // The focus frame: a 2-pixel ring and a soft outer ring while focused.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: 17
        color: "transparent"
        border.width: 3
        border.color: Theme.alpha(Theme.focus, 0.22)
        visible: face.card.tvFocused
    }
    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 14
        color: Theme.surfaceContainerHigh
        border.width: face.card.tvFocused ? 2 : 1
        border.color: face.card.tvFocused ? Theme.focus : Theme.alpha(Theme.light, 0.06)
        Behavior on border.color { ColorAnimation { duration: 120; easing.type: Easing.OutCubic } }

        Item {
            id: body
            anchors.fill: parent
            anchors.margins: 2

            // The library's icon while the poster loads, and when there is none.
            AppIcon {
                anchors.centerIn: posterImage
                visible: !posterImage.showsImage
                name: face.card.gridState.placeholderIcon
                size: 40
                color: Theme.onSurfaceVariant
            }
            LowEndNetworkImage {
                id: posterImage
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: caption.top
                imageUrl: face.card.shownPoster
                decodeWidth: 360
                decodeHeight: 540
                placeholder: blank
                fallback: blank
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
                color: Theme.alpha(Theme.dark, 0.45)
                AppIcon {
                    anchors.centerIn: parent
                    name: face.favorite ? "favorite" : "favorite_border"
                    size: 16
                    color: face.favorite ? Theme.primary : Theme.light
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
                    text: face.card.title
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
                    visible: face.card.ratingBadge.length > 0
                    text: face.card.ratingBadge
                }
            }
        }
    }

    Component {
        id: blank
        Item {}
    }
}
