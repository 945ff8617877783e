import QtQuick
import Orvane

// One card of Settings: the icon badge, the bold title with its subtitle and an optional tag,
// then the body. Larger, rounder and framed when focused in the TV interface; it reports focus
// inside it so the page keeps it in view.
SettingsFocusFrame {
    id: card

    property string title
    property string subtitle
    property string iconName
    property color accent: Theme.primary
    property string tagText
    property color tagColor: Theme.primary
    default property alias body: bodyColumn.data
    readonly property bool tv: Theme.tvMode
    readonly property real cardRadius: tv ? 24 : 18

    radius: cardRadius
    glowOpacity: 0.22
    duration: 150
    framed: tv
    implicitHeight: surface.height + (framed ? 4 : 0)

    Rectangle {
        id: surface
        width: parent.width
        height: column.implicitHeight + 2 * column.anchors.margins
        radius: card.cardRadius
        color: card.tv ? "transparent" : Theme.alpha(Theme.light, 0.045)
        gradient: card.tv ? tvGradient : null
        border.width: 1
        border.color: Theme.alpha(Theme.light, card.tv ? 0.08 : 0.06)

        Gradient {
            id: tvGradient
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: Theme.alpha(Theme.light, 0.075) }
            GradientStop { position: 1; color: Theme.alpha(Theme.light, 0.03) }
        }

        Column {
            id: column
            anchors.fill: parent
            anchors.margins: card.tv ? 20 : 16
            spacing: card.tv ? 16 : 12

            Row {
                width: parent.width
                spacing: 12
                Rectangle {
                    id: badge
                    width: card.tv ? 34 : 36
                    height: width
                    radius: 10
                    anchors.verticalCenter: parent.verticalCenter
                    gradient: Gradient {
                        GradientStop { position: 0; color: Theme.alpha(card.accent, 0.28) }
                        GradientStop { position: 1; color: Theme.alpha(card.accent, 0.10) }
                    }
                    AppIcon {
                        anchors.centerIn: parent
                        name: card.iconName
                        size: 20
                        color: card.accent
                    }
                }
                Column {
                    width: parent.width - badge.width - 12 - (tag.visible ? tag.width + 12 : 0)
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        width: parent.width
                        text: card.title
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        font.family: Theme.titleMedium.family
                        font.pixelSize: Theme.titleMedium.pixelSize
                        font.weight: Font.Bold
                        color: Theme.onSurface
                    }
                    Text {
                        width: parent.width
                        visible: card.subtitle.length > 0
                        text: card.subtitle
                        horizontalAlignment: Text.AlignLeft
                        wrapMode: Text.WordWrap
                        font: Theme.bodySmall
                        color: Theme.onSurfaceVariant
                    }
                }
                Rectangle {
                    id: tag
                    objectName: card.objectName + "Tag"
                    visible: card.tagText.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    width: tagLabel.implicitWidth + 20
                    height: tagLabel.implicitHeight + 8
                    radius: height / 2
                    color: Theme.alpha(card.tagColor, 0.16)
                    Text {
                        id: tagLabel
                        anchors.centerIn: parent
                        text: card.tagText
                        textFormat: Text.PlainText
                        font.family: Theme.labelMedium.family
                        font.pixelSize: Theme.labelMedium.pixelSize
                        font.weight: Font.Bold
                        color: card.tagColor
                    }
                }
            }

            Column {
                id: bodyColumn
                width: parent.width
                spacing: 0
            }
        }
    }
}
