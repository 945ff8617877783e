import QtQuick
import Orvane

// Live TV over the whole window: the preview's player, the channel's top bar and the reconnect
// pill, all from the screen's state and its controller.
FullscreenPlayerPage {
    id: livePage

    required property LiveTvScreenState screenState
    readonly property LiveTvController live: screenState ? screenState.controller : null

    controller: live ? live.activeVideoController : null
    playerError: live ? live.playerError : ""
    onRetryRequested: live && live.retry()
    onPlaybackError: (text) => live && live.reportSurfacePlaybackError(text)
    onInteraction: live && live.registerUserInteraction()
    onZapRequested: (step) => live && live.zap(step)

    topOverlay: Item {
        property real leadingInset: 0
        PlayerTopBarOverlay {
            leadingInset: parent.leadingInset
            shown: livePage.screenState.isTopBarVisible
            hasChannel: livePage.screenState.hasSelectedChannel
            channelName: livePage.screenState.selectedChannelName
            channelLogo: livePage.screenState.selectedChannelLogo
            facts: livePage.screenState.topBarFacts
            isFavorite: livePage.screenState.isSelectedChannelFavorite
        }
        LiveReconnectOverlay {
            shown: livePage.screenState.isReconnectPending
        }
    }
}
