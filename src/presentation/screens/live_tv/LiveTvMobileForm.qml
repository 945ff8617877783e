import QtQuick
import Orvane

// The mobile form of the Live TV layout: the preview on top, the channel panel below.
Item {
    id: form

    required property LiveTvScreenState screenState
    required property LiveTvController controller
    readonly property alias playerPanel: mobilePlayer

    PlayerPanel {
        id: mobilePlayer
        objectName: "mobilePlayerPanel"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: LiveTvRules.mobilePlayerHeight(parent.width) + 60
        screenState: form.screenState
        controller: form.controller
    }
    Rectangle {
        id: mobileDivider
        anchors.top: mobilePlayer.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Theme.divider
    }
    ChannelPanel {
        objectName: "mobileChannelPanel"
        anchors.top: mobileDivider.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        screenState: form.screenState
        onChannelLongPressed: (row) => form.screenState.channelLongPressed(row)
    }
}
