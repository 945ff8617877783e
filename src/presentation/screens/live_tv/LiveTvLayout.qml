import QtQuick
import Orvane

// The body of the Live TV screen once there is something to show: three TV columns (categories,
// channels, preview) or the mobile form (preview on top, channel panel below).
Item {
    id: root

    required property LiveTvScreenState screenState
    required property LiveTvController controller
    readonly property bool tv: screenState.tvLayout
    readonly property real rowExtent: ScreenLayout.tvStandardSidebarItemExtent(root, Window.height)

    // The player of the form on show.
    readonly property PlayerPanel playerPanel: formLoader.playerPanel

    // Gives the player the focus (the screen does it once on start).
    function focusPlayer() {
        if (root.playerPanel)
            root.playerPanel.surfaceFocus.forceActiveFocus()
    }

    LiveTvFormLoader {
        id: formLoader
        anchors.fill: parent
        screenState: root.screenState
        controller: root.controller
        rowExtent: root.rowExtent
        onLoaded: focusLater.restart()
    }
    // Once the new form has settled.
    Timer {
        id: focusLater
        interval: 0
        onTriggered: root.focusPlayer()
    }

    // The TV fullscreen page is open: nothing but black below it.
    Rectangle {
        objectName: "tvFullscreenBlack"
        anchors.fill: parent
        z: 1
        visible: root.screenState.isTvFullscreenOpen
        color: Theme.dark
    }
}
