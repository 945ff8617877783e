import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The live channel over the whole window: the handle it is given (the preview's own), a top
// overlay, and a small control pill for 3 seconds after each interaction. Back keys, a double tap
// and the pill's back arrow close it; Up and Down or a vertical swipe zap. Rules in
// FullscreenPlayerPageState.
FocusScope {
    id: page
    objectName: "fullscreenPlayerPage"

    property VideoPlayerController controller: null
    property string playerError: ""
    // An item of the caller's over the video, placed to fill the page.
    property Item topOverlay: null
    property alias windowFullscreen: pageState.windowFullscreen
    readonly property alias controlsVisible: pageState.controlsVisible

    signal retryRequested()
    signal playbackError(string text)
    signal interaction()
    signal zapRequested(int step)

    function closePage() {
        const navigator = page.AppNavigator.navigator
        if (navigator)
            navigator.pop()
    }

    AppNavigator.canPop: false
    AppNavigator.onPopInvoked: (didPop) => { if (!didPop) pageState.backRequested() }

    FullscreenPlayerPageState {
        id: pageState
        onInteraction: page.interaction()
        onZapRequested: (step) => page.zapRequested(step)
        onCloseRequested: page.closePage()
        onRetry: page.retryRequested()
    }

    Component.onCompleted: {
        pageState.open()
        focusNode.forceActiveFocus()
        // A channel that already failed: its Retry is the page's only stop.
        videoView.focusRetry()
    }
    Component.onDestruction: pageState.close()

    Rectangle {
        anchors.fill: parent
        color: Theme.dark
    }

    Item {
        id: focusNode
        objectName: "fullscreenFocus"
        anchors.fill: parent
        focus: true
    }

    // On the page, not the focus node: the keys also reach it from a focused Retry button, so
    // Up and Down keep zapping wherever focus lies on the page.
    Keys.onPressed: (event) => {
        const action = pageState.handleKey(true, event.key, event.modifiers, event.isAutoRepeat,
                                           event.nativeScanCode, event.text)
        event.accepted = action !== FullscreenPlayerPageState.None
    }

    AdaptiveVideoView {
        id: videoView
        objectName: "fullscreenVideoView"
        anchors.fill: parent
        controller: page.controller
        playerError: page.playerError
        hasFullscreenAction: true
        isFullscreen: true
        showFullscreenButton: pageState.controlsVisible
        backgroundColor: Theme.dark
        unavailableText: qsTranslate("live_stream_unavailable", "Live stream unavailable. Tap Retry.")
        fullscreenLabel: qsTranslate("fullscreen", "Fullscreen")
        exitFullscreenLabel: qsTranslate("exit_fullscreen", "Exit fullscreen")
        retryLabel: qsTranslate("retry", "Retry")
        retryTakesFocus: true
        onPlaybackError: (text) => page.playbackError(text)
        onRetryRequested: page.retryRequested()
        onFullscreenToggled: page.closePage()
    }

    // An overlay with a `leadingInset` property keeps that much room free for the control pill,
    // so the pill never covers what the overlay shows at its top start.
    Item {
        id: overlaySlot
        anchors.fill: parent
    }
    onTopOverlayChanged: {
        if (!topOverlay)
            return
        topOverlay.parent = overlaySlot
        topOverlay.anchors.fill = overlaySlot
    }
    Binding {
        target: page.topOverlay
        property: "leadingInset"
        value: controlsBox.width + 12
        when: page.topOverlay !== null && page.topOverlay.hasOwnProperty("leadingInset")
    }

    // Pointers: every press is an interaction; a double tap closes; a vertical drag zaps.
    TapHandler {
        gesturePolicy: TapHandler.DragThreshold
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onPressedChanged: if (pressed) pageState.pointerDown()
        onDoubleTapped: pageState.doubleTapped()
    }
    DragHandler {
        target: null
        xAxis.enabled: false
        onActiveChanged: {
            if (active) {
                pageState.dragStarted()
                pageState.dragTo(centroid.pressPosition.y, centroid.position.y)
            } else {
                pageState.dragEnded()
            }
        }
        onCentroidChanged: if (active) pageState.dragTo(centroid.pressPosition.y, centroid.position.y)
    }

    Rectangle {
        id: controlsBox
        objectName: "fullscreenControls"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 12
        width: pill.implicitWidth + 8
        height: pill.implicitHeight + 8
        radius: 12
        color: Theme.alpha(Theme.dark, 0.46)
        opacity: pageState.controlsVisible ? 1 : 0
        enabled: pageState.controlsVisible
        Behavior on opacity { NumberAnimation { duration: 180 } }

        Row {
            id: pill
            anchors.centerIn: parent
            spacing: 4

            AbstractButton {
                objectName: "fullscreenBackButton"
                width: 40
                height: 40
                focusPolicy: Qt.NoFocus
                onClicked: pageState.backRequested()
                ToolTip.visible: hovered
                ToolTip.text: qsTranslate("exit_fullscreen", "Exit fullscreen")
                contentItem: AppIcon {
                    name: "arrow_upward"
                    size: 24
                    color: Theme.light
                    rotation: page.LayoutMirroring.enabled ? 90 : -90
                }
            }
            AbstractButton {
                objectName: "fullscreenRetryButton"
                width: 40
                height: 40
                focusPolicy: Qt.NoFocus
                onClicked: pageState.retryRequested()
                ToolTip.visible: hovered
                ToolTip.text: qsTranslate("retry_stream", "Retry stream")
                contentItem: AppIcon {
                    name: "refresh"
                    size: 24
                    color: Theme.light
                }
            }
        }
    }
}
