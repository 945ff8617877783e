import QtQuick
import Orvane

// One channel of the mobile list.
TvFocusable {
    id: root

    property string name: ""
    property string logo: ""
    property bool isSelected: false
    property bool isFavorite: false
    property string qualityBadge: ""
    property bool hasHevc: false

    focusedScale: 1.02
    activeFocusOnTab: true
    implicitHeight: tile.implicitHeight

    Rectangle {
        id: tile
        anchors.fill: parent
        implicitHeight: Math.max(40, textColumn.implicitHeight) + 20
        radius: 12
        border.width: root.tvFocused ? 2 : 1
        border.color: root.tvFocused ? Theme.focus
                    : root.isSelected ? Theme.alpha(Theme.primary, 0.55)
                    : Theme.hairline
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: root.isSelected ? Theme.alpha(Theme.primaryContainer, 0.34)
                                       : Theme.alpha(Theme.surfaceContainer, 0.36)
            }
            GradientStop { position: 1; color: Theme.alpha(Theme.surface, 0.55) }
        }

        ChannelLogo {
            id: logo
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            url: root.logo
            size: 40
        }
        Column {
            id: textColumn
            anchors.left: logo.right
            anchors.leftMargin: 10
            anchors.right: heart.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            ChannelNameMarquee {
                width: parent.width
                text: root.name
                font.pixelSize: 14 * Theme.textScale
                font.bold: true
                color: Theme.onSurface
                active: root.isSelected || root.tvFocused
            }
            Flow {
                width: parent.width
                spacing: 6
                visible: root.qualityBadge.length > 0 || root.hasHevc
                TinyBadge { visible: root.qualityBadge.length > 0; label: root.qualityBadge; tint: Theme.tertiary }
                TinyBadge { visible: root.hasHevc; label: "HEVC"; tint: Theme.tertiary }
            }
        }
        Text {
            id: heart
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: root.isFavorite ? "\u2665" : "\u2661"
            color: root.isFavorite ? Theme.primary : Theme.mutedText
            font.pixelSize: 20
        }
    }
}
