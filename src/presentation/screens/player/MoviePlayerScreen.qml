import QtQuick
import Orvane

// The full-window page that plays one movie: the picture, the error card, the reconnect pill and
// the controls overlay; it resumes and saves the watch progress and asks before it closes. Every
// rule is in MoviePlayerScreenState; this page forwards keys, taps and route hooks to it.
FocusScope {
    id: page
    objectName: "moviePlayerScreen"

    property string title: ""
    property string streamUrl: ""
    property double movieId: 0
    property string poster: ""
    property string description: ""
    property string durationLabel: ""
    property var rating: null
    property var year: null
    property var genre: null
    readonly property alias screenState: screenState
    readonly property MoviePlayerController player: screenState.player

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
        name: "MoviePlayerScreen"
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
        objectName: "movie_player"
        anchors.fill: parent
        focus: true
        activeFocusOnTab: false

        Keys.onPressed: (event) => {
            const action = screenState.handleKey(true, event.key, event.modifiers, event.isAutoRepeat,
                                                 event.nativeScanCode, event.text, rootNode.activeFocus)
            switch (action) {
            case MoviePlayerScreenState.RequestClose: page.askToClose(); break
            case MoviePlayerScreenState.FocusPlayPause: if (overlay.visible) overlay.focusPlayPause(); break
            case MoviePlayerScreenState.FocusSeekBar: overlay.focusSeekBar(); break
            case MoviePlayerScreenState.FocusRewind: overlay.focusRewind(); break
            case MoviePlayerScreenState.FocusSubtitles: overlay.focusSubtitles(); break
            case MoviePlayerScreenState.Handled: break
            default: return
            }
            event.accepted = true
        }

        TapHandler {
            onTapped: screenState.tapped()
            onDoubleTapped: screenState.doubleTapped()
        }

        PlayerVideoSurface {
            objectName: "movieVideoSurface"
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

        MovieControlsOverlay {
            id: overlay
            objectName: "movieControlsOverlay"
            anchors.fill: parent
            screenState: screenState
            title: page.title
            visible: page.player !== null && page.player.controlsVisible && !errorCard.shown
            onBackRequested: page.askToClose()
        }
    }

    PlayerSnackBar {
        screenState: screenState
    }

    PlayerExitDialog {
        id: exitDialog
        screenState: screenState
        message: qsTranslate("exit_movie_confirm", "Do you want to exit this movie?")
    }

    PlayerAudioTrackSheet {
        id: audioSheet
        screenState: screenState
        labels: page.player ? page.player.audioTrackLabels : []
        selectedIndex: page.player ? page.player.selectedAudioTrackIndex : 0
        onTrackChosen: (index) => screenState.chooseAudioTrack(index)
    }

    // Last: it completes first and starts playback while the rest of the page completes.
    MoviePlayerScreenState {
        id: screenState
        title: page.title
        streamUrl: page.streamUrl
        movieId: page.movieId
        poster: page.poster
        description: page.description
        durationLabel: page.durationLabel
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
