import QtQuick
import Orvane

// The movie player's controls over the picture: Back, the title and Fullscreen at the top, the
// five playback buttons in the middle and the seek bar at the bottom, over a gradient that is
// dark at the top and bottom. Playback controls keep their left-to-right order in Arabic.
Item {
    id: root

    property PlayerScreenState screenState: null
    readonly property MoviePlayerController player: screenState ? screenState.player : null
    readonly property VideoPlayerController video: player ? player.videoController : null
    property string title: ""
    readonly property bool mirrored: LayoutMirroring.enabled

    signal backRequested()

    function focusPlayPause() { playPauseButton.forceActiveFocus() }
    function focusSeekBar() { seekBar.forceActiveFocus() }
    function focusRewind() { rewindButton.forceActiveFocus() }
    function focusSubtitles() { subtitlesButton.forceActiveFocus() }
    function interact() { if (root.player) root.player.interact() }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Theme.alpha(Theme.dark, 0.78) }
            GradientStop { position: 0.28; color: Theme.alpha(Theme.dark, 0.0) }
            GradientStop { position: 0.62; color: Theme.alpha(Theme.dark, 0.0) }
            GradientStop { position: 1.0; color: Theme.alpha(Theme.dark, 0.85) }
        }
    }

    // Every press inside the overlay keeps it up.
    TapHandler {
        gesturePolicy: TapHandler.DragThreshold
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onPressedChanged: if (pressed && root.screenState) root.screenState.overlayPressed()
    }

    Item {
        id: topRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: Theme.tvMode ? 32 : 16
        height: backButton.implicitHeight

        TvActionButton {
            id: backButton
            objectName: "movie_back"
            anchors.left: parent.left
            compact: true
            icon: "arrow_back"
            leftTarget: root.mirrored ? fullscreenButton : null
            rightTarget: root.mirrored ? null : fullscreenButton
            downTarget: rewindButton
            onInteraction: root.interact()
            onPressed: root.backRequested()
        }
        Text {
            objectName: "movieTitle"
            anchors.left: backButton.right
            anchors.right: fullscreenButton.left
            anchors.margins: 16
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
            color: Theme.light
            font: Theme.titleLarge
        }
        TvActionButton {
            id: fullscreenButton
            objectName: "movie_fullscreen"
            anchors.right: parent.right
            compact: true
            icon: root.player && root.player.isFullscreen ? "fullscreen_exit" : "fullscreen"
            leftTarget: root.mirrored ? null : backButton
            rightTarget: root.mirrored ? backButton : null
            downTarget: subtitlesButton
            onInteraction: root.interact()
            onPressed: if (root.player) root.player.switchFullscreen()
        }
    }

    Row {
        id: centreRow
        objectName: "movieCentreRow"
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        anchors.centerIn: parent
        spacing: Theme.tvMode ? 20 : 8

        TvActionButton {
            id: rewindButton
            objectName: "movie_rewind"
            icon: "replay_10"
            label: "10s"
            compact: !Theme.tvMode && root.width < 600
            rightTarget: playPauseButton
            upTarget: backButton
            downTarget: seekBar
            onInteraction: root.interact()
            onPressed: if (root.player) root.player.seekBy(-10)
        }
        TvActionButton {
            id: playPauseButton
            objectName: "play_pause"
            readonly property bool playing: root.video !== null && root.video.isPlaying
            icon: playing ? "pause" : "play_arrow"
            label: playing ? qsTranslate("pause", "Pause") : qsTranslate("play", "Play")
            compact: !Theme.tvMode && root.width < 600
            leftTarget: rewindButton
            rightTarget: subtitlesButton
            upTarget: fullscreenButton
            downTarget: seekBar
            onInteraction: root.interact()
            onPressed: if (root.player) root.player.togglePlayPause()
        }
        TvActionButton {
            id: subtitlesButton
            objectName: "movie_cc"
            icon: root.player && root.player.selectedSubtitleTrackIndex >= 0 ? "closed_caption" : "closed_caption_off"
            label: qsTranslate("cc", "CC")
            compact: !Theme.tvMode && root.width < 600
            leftTarget: playPauseButton
            rightTarget: audioButton
            upTarget: fullscreenButton
            downTarget: seekBar
            onInteraction: root.interact()
            onPressed: if (root.screenState) root.screenState.toggleSubtitles()
        }
        TvActionButton {
            id: audioButton
            objectName: "movie_audio"
            icon: "music_note"
            label: qsTranslate("audio", "Audio")
            compact: !Theme.tvMode && root.width < 600
            leftTarget: subtitlesButton
            rightTarget: forwardButton
            upTarget: fullscreenButton
            downTarget: seekBar
            onInteraction: root.interact()
            onPressed: if (root.screenState) root.screenState.showAudioTrackSheet()
        }
        TvActionButton {
            id: forwardButton
            objectName: "movie_forward"
            icon: "forward_10"
            label: "10s"
            compact: !Theme.tvMode && root.width < 600
            leftTarget: audioButton
            upTarget: fullscreenButton
            downTarget: seekBar
            onInteraction: root.interact()
            onPressed: if (root.player) root.player.seekBy(10)
        }
    }

    Rectangle {
        id: seekPanel
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Theme.tvMode ? 32 : 12
        height: seekBar.implicitHeight + 16
        radius: 14
        color: Theme.alpha(Theme.dark, 0.55)

        PlayerSeekBar {
            id: seekBar
            objectName: "movie_seek_bar"
            anchors.fill: parent
            anchors.margins: 8
            controller: root.video
            primaryHint: qsTranslate("seek_left_right", "LEFT/RIGHT to seek")
            secondaryHint: "Hold LEFT/RIGHT for fast seek"
            onInteraction: root.interact()
            onSeek: (positionMs) => { if (root.player) root.player.seekToMs(positionMs) }
            onMoveUp: playPauseButton.forceActiveFocus()
        }
    }
}
