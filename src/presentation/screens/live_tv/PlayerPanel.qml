import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The preview player: the live video view with its loading veil, reconnect pill, tap layer and
// top bar on a rounded card, and the information strip below.
Item {
    id: root

    required property LiveTvScreenState screenState
    required property LiveTvController controller
    readonly property alias surfaceFocus: focusable
    readonly property alias videoView: video

    TvFocusable {
        id: focusable
        objectName: "playerSurface"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: strip.top
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 12
        anchors.bottomMargin: 8
        borderRadius: 12
        focusedScale: 1.02
        activeFocusOnTab: true
        onTvFocusedChanged: if (tvFocused) root.screenState.requestPanelFocus(LiveTvScreenState.PlayerRegion)
        onActivated: root.screenState.playerGesture(LiveTvScreenState.Activate)
        // Keys from the error box's Retry (inside this stop) come here too.
        readonly property int keyRegion: activeFocus ? LiveTvScreenState.PlayerRegion
                                                     : LiveTvScreenState.PlayerRetryRegion
        Keys.onPressed: (event) => {
            event.accepted = root.screenState.handleKeyEvent(focusable.keyRegion, true, event.key,
                                                             event.modifiers, event.isAutoRepeat,
                                                             event.nativeScanCode, event.text)
        }
        Keys.onReleased: (event) => {
            event.accepted = root.screenState.handleKeyEvent(focusable.keyRegion, false, event.key,
                                                             event.modifiers, event.isAutoRepeat,
                                                             event.nativeScanCode, event.text)
        }
        Binding {
            target: root.screenState
            property: "playerErrorShown"
            value: video.visible && video.mode === VideoSurfaceState.Error
        }

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: Theme.dark
            clip: true

            // While a fullscreen page shows the handle, the slot stays black.
            AdaptiveVideoView {
                id: video
                objectName: "liveVideoView"
                anchors.fill: parent
                visible: !root.screenState.isRouteFullscreenActive
                controller: root.controller && !root.screenState.isRouteFullscreenActive
                            ? root.controller.activeVideoController : null
                playerError: root.controller ? root.controller.playerError : ""
                hasFullscreenAction: false
                unavailableText: "Live stream unavailable. Tap Retry."
                onPlaybackError: (text) => root.controller && root.controller.reportSurfacePlaybackError(text)
                onRetryRequested: root.controller && root.controller.retry()
            }

            Rectangle {
                objectName: "playerLoadingVeil"
                anchors.fill: parent
                visible: root.screenState.isPlayerLoading
                color: Theme.alpha(Theme.dark, 0.25)
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 34
                    height: 34
                    running: parent.visible
                }
            }

            LiveReconnectOverlay {
                shown: root.screenState.isReconnectPending
            }

            // Takes every tap above the video; the error box's Retry stays reachable.
            TapHandler {
                onSingleTapped: root.screenState.playerGesture(LiveTvScreenState.Tap)
                onDoubleTapped: root.screenState.playerGesture(LiveTvScreenState.DoubleTap)
            }

            PlayerTopBarOverlay {
                shown: root.screenState.isTopBarVisible
                hasChannel: root.screenState.hasSelectedChannel
                channelName: root.screenState.selectedChannelName
                channelLogo: root.screenState.selectedChannelLogo
                facts: root.screenState.topBarFacts
                isFavorite: root.screenState.isSelectedChannelFavorite
            }
        }
    }

    Column {
        id: strip
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 12
        spacing: 8

        Rectangle {
            visible: root.screenState.catalogInfoMessage.length > 0
            width: parent.width
            height: infoText.implicitHeight + 16
            radius: 10
            color: Theme.alpha(Theme.primary, 0.14)
            Text {
                id: infoText
                horizontalAlignment: Text.AlignLeft
                anchors.fill: parent
                anchors.margins: 8
                text: root.screenState.catalogInfoMessage
                textFormat: Text.PlainText
                color: Theme.onSurface
                font: Theme.bodySmall
                wrapMode: Text.Wrap
            }
        }

        Rectangle {
            width: parent.width
            height: 40
            radius: 12
            color: Theme.alpha(Theme.light, 0.05)
            Text {
                id: stripIcon
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: root.screenState.panelProgram.length > 0 ? "\u25F7" : "\u2261"
                color: Theme.primary
                font.pixelSize: 16
            }
            Text {
                objectName: "playerStripText"
                horizontalAlignment: Text.AlignLeft
                anchors.left: stripIcon.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: root.screenState.panelProgram.length > 0 ? root.screenState.panelProgram
                      : qsTranslate("press_hold_add_favorites_hint", "Press and hold the channel to add it to your favorites")
                textFormat: Text.PlainText
                color: Theme.onSurface
                font.pixelSize: 12 * Theme.textScale
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
