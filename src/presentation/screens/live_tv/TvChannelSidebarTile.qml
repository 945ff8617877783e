import QtQuick
import Orvane

// One row of the TV channel column.
Item {
    id: root

    property string name: ""
    property string logo: ""
    property real itemExtent: 50
    property bool isSelected: false
    property bool isCursor: false
    property bool panelHasFocus: false
    property bool isFavorite: false
    readonly property var metrics: LiveTvRules.channelRowMetrics(itemExtent)
    readonly property int look: LiveTvRules.rowLook(isSelected, isCursor, panelHasFocus)
    readonly property color textColor: look === 2 ? Theme.onSurface : Theme.onPrimary

    signal tapped()
    signal longPressed()

    height: itemExtent

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        radius: root.metrics.radius
        color: root.look === 2 ? Theme.alpha(Theme.light, root.isCursor ? 0.07 : 0.03) : "transparent"
        border.width: 1
        border.color: root.look === 0 ? Theme.alpha(Theme.onPrimary, 0.4)
                                      : Theme.alpha(Theme.light, root.isCursor ? 0.14 : 0.06)
        gradient: root.look === 2 ? null : selectedGradient

        Gradient {
            id: selectedGradient
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: root.look === 0 ? Theme.primaryContainer : Qt.lighter(Theme.primaryContainer, 1.1) }
            GradientStop { position: 1; color: root.look === 0 ? Theme.primary : Theme.alpha(Theme.primary, 0.55) }
        }

        ChannelLogo {
            id: logo
            anchors.left: parent.left
            anchors.leftMargin: root.metrics.horizontalPadding
            anchors.verticalCenter: parent.verticalCenter
            url: root.logo
            size: root.metrics.iconSize
        }
        ChannelNameMarquee {
            anchors.left: logo.right
            anchors.leftMargin: root.metrics.horizontalPadding
            anchors.right: heart.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            height: parent.height
            text: root.name
            font.pixelSize: root.metrics.nameTextSize
            font.bold: true
            color: root.textColor
            active: root.isSelected || (root.isCursor && root.panelHasFocus)
        }
        Text {
            id: heart
            anchors.right: parent.right
            anchors.rightMargin: root.metrics.horizontalPadding
            anchors.verticalCenter: parent.verticalCenter
            width: root.metrics.heartButton
            horizontalAlignment: Text.AlignHCenter
            text: root.isFavorite ? "\u2665" : "\u2661"
            // Pink on a plain row; on the selected (pink) row the row's text colour keeps it seen.
            color: root.isFavorite ? (root.look === 2 ? Theme.primary : root.textColor) : Theme.mutedText
            font.pixelSize: root.metrics.heartIcon
        }
        TapHandler {
            onTapped: root.tapped()
            onLongPressed: root.longPressed()
        }
    }
}
