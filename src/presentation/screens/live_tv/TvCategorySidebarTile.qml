import QtQuick
import Orvane

// One row of the TV category column.
Item {
    id: root

    property string categoryId: ""
    property string name: ""
    property int channelCount: 0
    property bool isSynthetic: false
    property real itemExtent: 50
    property bool isSelected: false
    property bool isCursor: false
    property bool panelHasFocus: false
    readonly property var metrics: LiveTvRules.categoryRowMetrics(itemExtent)
    readonly property int look: LiveTvRules.rowLook(isSelected, isCursor, panelHasFocus)
    readonly property color textColor: look === 0 ? Theme.onPrimary : (look === 1 ? Theme.onPrimaryContainer : Theme.onSurface)

    signal tapped()

    height: itemExtent

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        radius: root.metrics.radius
        color: root.look === 0 ? Theme.primary
             : root.look === 1 ? Theme.alpha(Theme.primaryContainer, 0.5)
             : Theme.alpha(Theme.light, root.isCursor ? 0.07 : 0.03)
        border.width: 1
        border.color: root.look === 0 ? Theme.alpha(Theme.onPrimary, 0.4)
                                      : Theme.alpha(Theme.light, root.isCursor ? 0.14 : 0.06)
        Behavior on color { ColorAnimation { duration: 100 } }

        Text {
            id: icon
            anchors.left: parent.left
            anchors.leftMargin: root.metrics.horizontalPadding
            anchors.verticalCenter: parent.verticalCenter
            text: root.categoryId === "__live_tv_search__" ? "\u2315" : (root.isSynthetic ? "\u25A6" : "\u25A4")
            color: root.look === 2 ? Theme.primary : root.textColor
            font.pixelSize: root.metrics.iconSize
        }
        Text {
            horizontalAlignment: Text.AlignLeft
            anchors.left: icon.right
            anchors.leftMargin: root.metrics.horizontalPadding
            anchors.right: count.left
            anchors.rightMargin: root.metrics.horizontalPadding
            anchors.verticalCenter: parent.verticalCenter
            text: root.name
            textFormat: Text.PlainText
            color: root.textColor
            font.pixelSize: root.metrics.nameTextSize
            font.weight: root.isSelected ? Font.Bold : Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            id: count
            horizontalAlignment: Text.AlignLeft
            anchors.right: parent.right
            anchors.rightMargin: root.metrics.horizontalPadding
            anchors.verticalCenter: parent.verticalCenter
            visible: root.channelCount > 0
            width: visible ? implicitWidth : 0
            text: root.channelCount
            color: root.look === 2 ? Theme.mutedText : root.textColor
            opacity: 0.9
            font.pixelSize: root.metrics.countTextSize
            font.bold: true
        }
        TapHandler { onTapped: root.tapped() }
    }
}
