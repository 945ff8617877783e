import QtQuick
import Orvane

// A titled section that opens and closes: its header is one focus stop (OK or a tap toggles),
// the content below shows while `expanded`. The owner may bind `expanded`; the tile flips it on
// activation and emits `toggled(expanded)`.
Column {
    id: tile

    property string title
    property string subtitle
    property string iconName
    property bool expanded: false
    default property alias content: body.data
    signal toggled(bool expanded)

    spacing: 0

    TvFocusable {
        id: header
        objectName: tile.objectName + "Header"
        width: tile.width
        height: tile.subtitle.length > 0 ? 64 : 52
        borderRadius: 12
        activeFocusOnTab: true
        onTapped: {
            tile.expanded = !tile.expanded
            tile.toggled(tile.expanded)
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: header.tvFocused ? Theme.surfaceContainerHigh : "transparent"
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.right: chevron.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                AppIcon {
                    visible: tile.iconName.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    name: tile.iconName
                    size: 22
                    color: Theme.primary
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - (tile.iconName.length > 0 ? 34 : 0)
                    Text {
                        width: parent.width
                        text: tile.title
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        color: Theme.onSurface
                        font: Theme.titleSmall
                    }
                    Text {
                        width: parent.width
                        visible: tile.subtitle.length > 0
                        text: tile.subtitle
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        color: Theme.onSurfaceVariant
                        font: Theme.bodySmall
                    }
                }
            }
            AppIcon {
                id: chevron
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                name: tile.expanded ? "expand_less" : "expand_more"
                size: 24
                color: Theme.onSurfaceVariant
            }
        }
    }

    Column {
        id: body
        objectName: tile.objectName + "Body"
        width: tile.width
        visible: tile.expanded
        topPadding: 4
        bottomPadding: 8
        spacing: 8
    }
}
