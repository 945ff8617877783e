import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The common video surface: follows the active player handle and shows a spinner until it is
// initialised, then the video (stretched to fill) with a buffering veil, or the error view for an
// error of the handle or its owner. Every error it sees is passed on through playbackError().
Item {
    id: root

    property VideoPlayerController controller: null
    property string externalError: ""
    property color backgroundColor: "black"
    property string unavailableText: "Live stream unavailable. Tap Retry."
    // Built for an error; it reads `errorText` from its loader. Null: nothing is drawn.
    property Component errorView: null
    // The error view takes the focus when it appears (its own focus child gets it).
    property bool errorViewTakesFocus: false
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
        color: Qt.rgba(0, 0, 0, 0.45)
        visible: surfaceState.buffering

        BusyIndicator {
            anchors.centerIn: parent
            width: 32
            height: 32
            running: parent.visible
        }
    }

    Loader {
        id: errorLoader
        anchors.fill: parent
        readonly property string errorText: surfaceState.errorText
        active: surfaceState.mode === VideoSurfaceState.Error && root.errorView !== null
        sourceComponent: root.errorView
        onLoaded: if (root.errorViewTakesFocus) forceActiveFocus()
    }
    // Gives the error view the focus when it shows (for a page that sets its own focus after
    // the view was built).
    function focusErrorView() {
        if (errorLoader.item)
            errorLoader.forceActiveFocus()
    }
}
