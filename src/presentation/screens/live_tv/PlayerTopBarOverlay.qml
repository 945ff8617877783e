import QtQuick
import Orvane

// The bar over the top of the preview: logo, name, facts line and the favourite heart.
Item {
    id: root

    property bool shown: true
    property bool hasChannel: false
    property string channelName: ""
    property string channelLogo: ""
    property string facts: ""
    property bool isFavorite: false
    // Room kept free at the start edge (the fullscreen page's control pill).
    property real leadingInset: 0

    anchors.fill: parent
    opacity: shown ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 180 } }

    Rectangle {
        objectName: "playerTopBar"
        anchors.top: parent.top
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.leftMargin: 12 + root.leadingInset
        anchors.right: parent.right
        anchors.rightMargin: 12
        height: barRow.implicitHeight + 20
        radius: 12
        color: Theme.alpha(Theme.dark, 0.66)
        border.width: 1
        border.color: Theme.alpha(Theme.light, 0.14)

        Item {
            id: barRow
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            implicitHeight: Math.max(lead.height, texts.implicitHeight)

            Item {
                id: lead
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: root.hasChannel ? 40 : 56
                height: width
                ChannelLogo {
                    visible: root.hasChannel
                    url: root.channelLogo
                    size: 40
                }
                Text {
                    visible: !root.hasChannel
                    anchors.centerIn: parent
                    text: "\u25A3"
                    color: Theme.primary
                    font.pixelSize: 32
                }
            }
            Column {
                id: texts
                anchors.left: lead.right
                anchors.leftMargin: 12
                anchors.right: heart.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                ChannelNameMarquee {
                    objectName: "topBarName"
                    width: parent.width
                    text: root.hasChannel ? root.channelName : qsTranslate("no_channel_selected", "No channel selected")
                    font.pixelSize: 16 * Theme.textScale
                    font.weight: Font.ExtraBold
                    color: Theme.light
                    active: root.hasChannel
                }
                Text {
                    objectName: "topBarFacts"
                    horizontalAlignment: Text.AlignLeft
                    width: parent.width
                    visible: root.facts.length > 0
                    text: root.facts
                    textFormat: Text.PlainText
                    color: Theme.mutedText
                    font.pixelSize: 12 * Theme.textScale
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            Text {
                id: heart
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: root.hasChannel
                width: visible ? 26 : 0
                horizontalAlignment: Text.AlignHCenter
                text: root.isFavorite ? "\u2665" : "\u2661"
                color: root.isFavorite ? Theme.primary : Theme.mutedText
                font.pixelSize: 22
            }
        }
    }
}
