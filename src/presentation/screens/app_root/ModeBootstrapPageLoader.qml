import QtQuick
import Orvane

// The mode gate's page: waiting, the mode selection or the boot screen. The boot screen reads its
// routes from this loader: this Qt's Loader cannot build a bound component, so nothing inside
// reaches an outer id.
Loader {
    property int page: ModeBootstrapLatch.Waiting
    property Component serverPlaylistRoute: null
    property Component fallbackRoute: null

    sourceComponent: page === ModeBootstrapLatch.Boot ? boot : (page === ModeBootstrapLatch.Selection ? selection : waiting)

    Component { id: waiting; SplashBackdrop { objectName: "modeLoadingPage"; busy: true } }
    Component { id: selection; AppUiModeSelectionScreen { } }
    Component {
        id: boot
        BootSplashScreen {
            serverPlaylistRoute: (parent as ModeBootstrapPageLoader).serverPlaylistRoute
            fallbackRoute: (parent as ModeBootstrapPageLoader).fallbackRoute
        }
    }
}
