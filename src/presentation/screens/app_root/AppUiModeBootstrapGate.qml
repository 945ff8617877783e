import QtQuick
import Orvane

// Waits for the stored interface mode, asks for one when none is stored, then shows the boot
// screen, which replaces this page in the root navigator once it has chosen its route.
Item {
    id: gate
    objectName: "appUiModeBootstrapGate"

    // The boot screen's two routes (given by the root view, which outlives every page).
    property Component serverPlaylistRoute: null
    property Component fallbackRoute: null

    AppUiModeControllerHandle { id: uiMode }
    readonly property bool loaded: uiMode.controller ? uiMode.controller.loaded : false
    readonly property bool hasStoredMode: uiMode.controller ? uiMode.controller.hasStoredMode : false

    // Once a mode is stored the boot screen stays, even while the mode controller is rebuilt.
    // Picked after the change has settled: reading the handle may build the controller.
    ModeBootstrapLatch { id: latch }
    property Component current: waiting
    function pick() {
        const page = latch.pick(loaded, hasStoredMode)
        current = page === ModeBootstrapLatch.Boot ? boot : (page === ModeBootstrapLatch.Selection ? selection : waiting)
    }
    onLoadedChanged: UiSupport.callLater(pick)
    onHasStoredModeChanged: UiSupport.callLater(pick)
    Component.onCompleted: UiSupport.callLater(pick)

    Loader {
        anchors.fill: parent
        focus: true
        sourceComponent: gate.current
    }

    Component { id: waiting; SplashBackdrop { objectName: "modeLoadingPage"; busy: true } }
    Component { id: selection; AppUiModeSelectionScreen { } }
    Component { id: boot; BootSplashScreen { serverPlaylistRoute: gate.serverPlaylistRoute; fallbackRoute: gate.fallbackRoute } } // qmllint disable unqualified
}
