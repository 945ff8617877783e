import QtQuick
import Orvane

// The header of a detail page: poster, title, badges and what follows them (`details`), in a
// row when wide, stacked and centred when narrow.
Item {
    id: root
    required property DetailScreenState detail
    required property bool wide
    required property string fallbackIcon
    property real posterWidth: 250
    property real narrowPosterWidth: 170
    default property alias details: detailColumn.data

    implicitHeight: wide ? Math.max(poster.height, textColumn.implicitHeight) : textColumn.y + textColumn.implicitHeight

    DetailPosterCard {
        id: poster
        objectName: "detailPoster"
        x: !root.wide ? (root.width - width) / 2 : root.LayoutMirroring.enabled ? root.width - width : 0
        width: root.wide ? root.posterWidth : root.narrowPosterWidth
        height: width * 1.48
        imageUrl: root.detail.poster
        fallbackIcon: root.fallbackIcon
    }
    Column {
        id: textColumn
        x: root.wide && !root.LayoutMirroring.enabled ? poster.width + 30 : 0
        y: root.wide ? 0 : poster.height + 16
        width: root.wide ? root.width - poster.width - 30 : root.width
        spacing: root.wide ? 14 : 12
        Text {
            objectName: "detailTitle"
            width: parent.width
            text: root.detail.title
            color: Theme.light
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignLeft
            font.family: Theme.headlineMedium.family
            font.pixelSize: root.wide ? Theme.headlineMedium.pixelSize : Theme.headlineSmall.pixelSize
            font.weight: Font.ExtraBold
            font.letterSpacing: root.wide ? 0.2 : 0
        }
        Flow {
            objectName: "detailBadges"
            width: parent.width
            spacing: root.wide ? 10 : 8
            Repeater {
                model: root.detail.badges
                DetailMetaBadge {
                    required property var modelData
                    icon: modelData.icon
                    text: modelData.text
                    iconColor: modelData.color
                }
            }
        }
        Column {
            id: detailColumn
            width: parent.width
            spacing: root.wide ? 16 : 12
        }
    }
}
