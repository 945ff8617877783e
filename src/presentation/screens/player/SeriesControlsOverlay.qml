import QtQuick
import Orvane

// The series player's controls over the picture: Back, the series and episode titles, Episodes and
// Fullscreen at the top, seven playback buttons (Prev and Next around the movie player's five) in
// the middle and the seek bar at the bottom. Playback controls keep their left-to-right order in
// Arabic.
Item {
    id: root

    property SeriesPlayerScreenState screenState: null
    readonly property SeriesPlayerController player: screenState ? screenState.series : null
    readonly property VideoPlayerController video: player ? player.videoController : null
    readonly property bool mirrored: LayoutMirroring.enabled
    readonly property bool narrow: !Theme.tvMode && root.width < 600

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
        height: Math.max(backButton.implicitHeight, titleBlock.implicitHeight)

        TvActionButton {
            id: backButton
            objectName: "series_back"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            compact: true
            icon: "arrow_back"
            leftTarget: root.mirrored ? episodesButton : null
            rightTarget: root.mirrored ? null : episodesButton
            downTarget: previousButton
            onInteraction: root.interact()
            onPressed: root.backRequested()
        }
        Column {
            id: titleBlock
            anchors.left: backButton.right
            anchors.right: episodesButton.left
            anchors.margins: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "seriesTitle"
                width: parent.width
                text: root.player ? root.player.seriesTitle : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
                color: Theme.light
                font: Theme.titleLarge
            }
            Text {
                objectName: "seriesEpisodeLine"
                width: parent.width
                text: root.screenState
                      ? qsTranslate("season", "Season") + " " + root.screenState.currentSeasonNumber + " - "
                        + qsTranslate("episode", "Episode") + " " + root.screenState.currentEpisodeNumber
                        + " - " + root.screenState.currentEpisodeTitle
                      : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                horizontalAlignment: Text.AlignLeft
                color: Theme.alpha(Theme.light, 0.72)
                font: Theme.bodyMedium
            }
        }
        TvActionButton {
            id: episodesButton
            objectName: "series_episodes"
            anchors.right: fullscreenButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            compact: true
            icon: "list"
            leftTarget: root.mirrored ? fullscreenButton : backButton
            rightTarget: root.mirrored ? backButton : fullscreenButton
            downTarget: subtitlesButton
            onInteraction: root.interact()
            onPressed: if (root.player) root.player.toggleEpisodes()
        }
        TvActionButton {
            id: fullscreenButton
            objectName: "series_fullscreen"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            compact: true
            icon: root.player && root.player.isFullscreen ? "fullscreen_exit" : "fullscreen"
            leftTarget: root.mirrored ? null : episodesButton
            rightTarget: root.mirrored ? episodesButton : null
            downTarget: audioButton
            onInteraction: root.interact()
            onPressed: if (root.player) root.player.switchFullscreen()
        }
    }

    Row {
        id: centreRow
        objectName: "seriesCentreRow"
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: true
        anchors.centerIn: parent
        spacing: Theme.tvMode ? 20 : 4

        TvActionButton {
            id: previousButton
            objectName: "series_prev"
            icon: "skip_previous"
            label: qsTranslate("previous", "Prev")
            compact: root.narrow
            rightTarget: rewindButton
            upTarget: backButton
            downTarget: seekBar
            onInteraction: root.interact()
            onPressed: if (root.player) root.player.previousEpisode()
        }
        TvActionButton {
            id: rewindButton
            objectName: "series_rewind"
            icon: "replay_10"
            label: "10s"
            compact: root.narrow
            leftTarget: previousButton
            rightTarget: playPauseButton
            upTarget: backButton
            downTarget: seekBar
            onInteraction: root.interact()
            onPressed: if (root.player) root.player.seekBy(-10)
        }
        TvActionButton {
            id: playPauseButton
            objectName: "series_play"
            readonly property bool playing: root.video !== null && root.video.isPlaying
            icon: playing ? "pause" : "play_arrow"
            label: playing ? qsTranslate("pause", "Pause") : qsTranslate("play", "Play")
            compact: root.narrow
            leftTarget: rewindButton
            rightTarget: subtitlesButton
            upTarget: episodesButton
            downTarget: seekBar
            onInteraction: root.interact()
            onPressed: if (root.player) root.player.togglePlayPause()
        }
        TvActionButton {
            id: subtitlesButton
            objectName: "series_cc"
            icon: root.player && root.player.selectedSubtitleTrackIndex >= 0 ? "closed_caption" : "closed_caption_off"
            label: qsTranslate("cc", "CC")
            compact: root.narrow
            leftTarget: playPauseButton
            rightTarget: audioButton
            upTarget: episodesButton
            downTarget: seekBar
            onInteraction: root.interact()
            onPressed: if (root.screenState) root.screenState.toggleSubtitles()
        }
        TvActionButton {
            id: audioButton
            objectName: "series_audio"
            icon: "music_note"
            label: qsTranslate("audio", "Audio")
            compact: root.narrow
            leftTarget: subtitlesButton
            rightTarget: forwardButton
            upTarget: fullscreenButton
            downTarget: seekBar
            onInteraction: root.interact()
            onPressed: if (root.screenState) root.screenState.showAudioTrackSheet()
        }
        TvActionButton {
            id: forwardButton
            objectName: "series_forward"
            icon: "forward_10"
            label: "10s"
            compact: root.narrow
            leftTarget: audioButton
            rightTarget: nextButton
            upTarget: fullscreenButton
            downTarget: seekBar
            onInteraction: root.interact()
            onPressed: if (root.player) root.player.seekBy(10)
        }
        TvActionButton {
            id: nextButton
            objectName: "series_next"
            icon: "skip_next"
            label: qsTranslate("next", "Next")
            compact: root.narrow
            leftTarget: forwardButton
            upTarget: fullscreenButton
            downTarget: seekBar
            onInteraction: root.interact()
            onPressed: if (root.player) root.player.nextEpisode()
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
            objectName: "series_seek_bar"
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
