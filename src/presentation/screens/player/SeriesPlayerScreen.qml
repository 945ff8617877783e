import QtQuick
import Orvane

// The full-window page that plays the episodes of one series: the picture, the error card, the
// reconnect pill, the controls overlay and the episode panel at the right edge; it resumes and
// saves the episode and its position and asks before it closes. Every rule is in
// SeriesPlayerScreenState; this page forwards keys, taps and route hooks to it.
FocusScope {
    id: page
    objectName: "seriesPlayerScreen"

    property string seriesTitle: ""
    property var episodes: []
    // The episodes as a list model made in C++; wins over `episodes`.
    property PlayerEpisodeListModel episodeList: null
    property int initialEpisodeIndex: 0
    property double seriesId: 0
    property string poster: ""
    property string plot: ""
    property bool resumeSavedEpisode: false
    property var rating: null
    property var year: null
    property var genre: null
    readonly property alias screenState: screenState
    readonly property SeriesPlayerController player: screenState.series
    readonly property bool panelShown: player !== null && player.episodeListOpen && !errorCard.shown

    AppNavigator.canPop: screenState.exitConfirmed
    AppNavigator.onPopInvoked: (didPop) => screenState.popInvoked(didPop)

    function askToClose() {
        const navigator = page.AppNavigator.navigator
        if (navigator)
            navigator.maybePop()
        else
            screenState.requestExitPlayback()
    }

    AppRouteAware {
        name: "SeriesPlayerScreen"
        onRouteVisible: screenState.routeVisible()
        onRouteCovered: screenState.routeCovered()
    }

    Component.onCompleted: rootNode.forceActiveFocus()
    Component.onDestruction: screenState.dispose()

    Rectangle {
        anchors.fill: parent
        color: Theme.dark
    }

    Item {
        id: rootNode
        objectName: "series_player"
        anchors.fill: parent
        focus: true
        activeFocusOnTab: false
        clip: true

        Keys.onPressed: (event) => {
            const action = screenState.handleKey(true, event.key, event.modifiers, event.isAutoRepeat,
                                                 event.nativeScanCode, event.text, rootNode.activeFocus)
            switch (action) {
            case PlayerScreenState.RequestClose: page.askToClose(); break
            case PlayerScreenState.FocusPlayPause: if (overlay.visible) overlay.focusPlayPause(); break
            case PlayerScreenState.FocusSeekBar: overlay.focusSeekBar(); break
            case PlayerScreenState.FocusRewind: overlay.focusRewind(); break
            case PlayerScreenState.FocusSubtitles: overlay.focusSubtitles(); break
            case PlayerScreenState.Handled: break
            default: return
            }
            event.accepted = true
        }

        TapHandler {
            onTapped: screenState.tapped()
            onDoubleTapped: screenState.doubleTapped()
        }

        PlayerVideoSurface {
            objectName: "seriesVideoSurface"
            anchors.fill: parent
            controller: page.player ? page.player.videoController : null
            externalError: page.player ? page.player.errorMessage : ""
            backgroundColor: Theme.dark
            onPlaybackError: (text) => { if (page.player) page.player.reportSurfaceError(text) }
        }

        PlayerErrorCard {
            id: errorCard
            screenState: screenState
        }

        PlayerReconnectOverlay {
            shown: page.player !== null && page.player.isReconnecting
        }

        SeriesControlsOverlay {
            id: overlay
            objectName: "seriesControlsOverlay"
            anchors.fill: parent
            screenState: screenState
            visible: page.player !== null && page.player.controlsVisible && !errorCard.shown
            onBackRequested: page.askToClose()
        }

        // Always laid out, off screen while closed, so its list keeps following the highlight.
        // It stays at the right edge in Arabic too: Right opens it and Left closes it.
        SeriesEpisodePanel {
            id: panel
            objectName: "seriesEpisodePanel"
            LayoutMirroring.enabled: false
            width: EpisodePanelRules.panelWidth(page.AppUiModeScope.tv)
            height: parent.height
            x: page.panelShown ? parent.width - width : parent.width
            model: screenState.episodeModel
            currentIndex: page.player ? page.player.currentEpisodeIndex : 0
            highlightedIndex: page.player ? page.player.highlightedEpisodeIndex : 0
            headerText: qsTranslate("episodes_button", "Episodes")
            textMirrored: rootNode.LayoutMirroring.enabled
            onInteraction: if (page.player) page.player.interact()
            onEpisodeChosen: (index) => { if (page.player) page.player.playEpisode(index) }

            Behavior on x {
                NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
            }
        }
    }

    PlayerSnackBar {
        screenState: screenState
    }

    PlayerExitDialog {
        id: exitDialog
        screenState: screenState
        message: qsTranslate("exit_series_confirm", "Do you want to exit this series?")
    }

    PlayerAudioTrackSheet {
        id: audioSheet
        screenState: screenState
        labels: page.player ? page.player.audioTrackLabels : []
        selectedIndex: page.player ? page.player.selectedAudioTrackIndex : 0
        onTrackChosen: (index) => screenState.chooseAudioTrack(index)
    }

    // Last: it completes first and starts playback while the rest of the page completes.
    SeriesPlayerScreenState {
        id: screenState
        seriesTitle: page.seriesTitle
        episodeList: page.episodeList
        episodes: page.episodes
        initialEpisodeIndex: page.initialEpisodeIndex
        seriesId: page.seriesId
        poster: page.poster
        plot: page.plot
        resumeSavedEpisode: page.resumeSavedEpisode
        rating: page.rating
        year: page.year
        genre: page.genre
        onExitDialogRequested: exitDialog.open()
        onCloseRequested: {
            const navigator = page.AppNavigator.navigator
            if (navigator)
                navigator.pop()
        }
        onAudioSheetRequested: audioSheet.open()
        onRootFocusRequested: rootNode.forceActiveFocus()
        onPlayPauseFocusRequested: overlay.focusPlayPause()
        onErrorFocusRequested: errorCard.retryButton.forceActiveFocus()
    }
}
