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
    property int page: ModeBootstrapLatch.Waiting
    function pick() { page = latch.pick(loaded, hasStoredMode) }
    onLoadedChanged: UiSupport.callLater(pick)
    onHasStoredModeChanged: UiSupport.callLater(pick)
    Component.onCompleted: UiSupport.callLater(pick)

    ModeBootstrapPageLoader {
        anchors.fill: parent
        focus: true
        page: gate.page
        serverPlaylistRoute: gate.serverPlaylistRoute
        fallbackRoute: gate.fallbackRoute
    }
}
