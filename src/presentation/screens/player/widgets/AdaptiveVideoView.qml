import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The live video view: the common surface, an error box holding a Retry button over it while it
// shows an error, and an optional fullscreen button at the top right.
Item {
    id: root

    property VideoPlayerController controller: null
    property string playerError: ""
    property bool hasFullscreenAction: false
    property bool isFullscreen: false
    property bool showFullscreenButton: true
    property color backgroundColor: Theme.dark
    property string unavailableText: "Live stream unavailable. Tap Retry."
    property string fullscreenLabel: "Fullscreen"
    property string exitFullscreenLabel: "Exit fullscreen"
    property string retryLabel: "Retry"
    // Retry takes the focus when the error box appears (the fullscreen page: no other stop).
    property bool retryTakesFocus: false
    readonly property int mode: surface.mode

    // Retry takes the focus if the error box shows now (for a page that sets its own focus after
    // the view was built).
    function focusRetry() {
        if (errorBox.item)
            errorBox.forceActiveFocus()
    }

    signal playbackError(string text)
    signal retryRequested()
    signal fullscreenToggled()

    LetterboxedVideoSurface {
        id: surface
        anchors.fill: parent
        controller: root.controller
        externalError: root.playerError
        backgroundColor: root.backgroundColor
        unavailableText: root.unavailableText
        onPlaybackError: (text) => root.playbackError(text)
    }

    VideoErrorBoxLoader {
        id: errorBox
        anchors.fill: parent
        active: surface.mode === VideoSurfaceState.Error
        errorText: surface.surface.errorText
        retryLabel: root.retryLabel
        onLoaded: if (root.retryTakesFocus) forceActiveFocus()
        onRetryRequested: root.retryRequested()
    }

    Rectangle {
        objectName: "fullscreenButton"
        visible: root.hasFullscreenAction && root.showFullscreenButton
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.top: parent.top
        anchors.topMargin: root.isFullscreen ? 26 : 12
        width: 36
        height: 36
        radius: 18
        color: Theme.alpha(Theme.dark, 0.55)

        Text {
            anchors.centerIn: parent
            text: root.isFullscreen ? "\u2199" : "\u2922"
            color: Theme.light
            font.pixelSize: 18
        }

        ToolTip.visible: fullscreenTap.hovered
        ToolTip.text: root.isFullscreen ? root.exitFullscreenLabel : root.fullscreenLabel

        HoverHandler { id: fullscreenTap }
        TapHandler { onTapped: root.fullscreenToggled() }
    }
}
