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

    // The player of the form on show (each form sets it).
    property PlayerPanel playerPanel: null

    // Gives the player the focus (the screen does it once on start).
    function focusPlayer() {
        if (root.playerPanel)
            root.playerPanel.surfaceFocus.forceActiveFocus()
    }

    Loader {
        id: formLoader
        anchors.fill: parent
        sourceComponent: root.tv ? tvForm : mobileForm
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
        color: "black"
    }

    // Inline components go through a Loader, which this Qt refuses for bound components: the
    // lines reaching the layout's own properties stay unqualified for qmllint.
    Component {
        id: mobileForm
        LiveTvMobileForm {
            screenState: root.screenState // qmllint disable unqualified
            controller: root.controller // qmllint disable unqualified
            Component.onCompleted: root.playerPanel = playerPanel // qmllint disable unqualified
        }
    }

    Component {
        id: tvForm
        LiveTvTvForm {
            screenState: root.screenState // qmllint disable unqualified
            controller: root.controller // qmllint disable unqualified
            rowExtent: root.rowExtent // qmllint disable unqualified
            Component.onCompleted: root.playerPanel = playerPanel // qmllint disable unqualified
        }
    }
}
