import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The common video surface: follows the active player handle and shows a spinner until it is
// initialised, then the video (stretched to fill) with a buffering veil; an error of the handle or
// its owner hides the video (`mode`, `surface.errorText`) and is passed on through playbackError().
Item {
    id: root

    property VideoPlayerController controller: null
    property string externalError: ""
    property color backgroundColor: Theme.dark
    property string unavailableText: "Live stream unavailable. Tap Retry."
    readonly property alias surface: surfaceState
    readonly property int mode: surfaceState.mode

    signal playbackError(string text)

    VideoSurfaceState {
        id: surfaceState
        controller: root.controller
        externalError: root.externalError
        unavailableText: root.unavailableText
        onPlaybackError: (text) => root.playbackError(text)
    }

    Rectangle {
        anchors.fill: parent
        color: root.backgroundColor
    }

    Item {
        objectName: "videoFrame"
        anchors.fill: parent
        clip: true
        visible: surfaceState.mode !== VideoSurfaceState.Error

        VideoPlayer {
            anchors.fill: parent
            controller: root.controller
        }
    }

    BusyIndicator {
        objectName: "surfaceSpinner"
        anchors.centerIn: parent
        width: 28
        height: 28
        running: visible
        visible: surfaceState.mode === VideoSurfaceState.Spinner
    }

    Rectangle {
        objectName: "bufferingVeil"
        anchors.centerIn: parent
        width: 56
        height: 56
        radius: 28
        color: Theme.alpha(Theme.dark, 0.45)
        visible: surfaceState.buffering

        BusyIndicator {
            anchors.centerIn: parent
            width: 32
            height: 32
            running: parent.visible
        }
    }
}
