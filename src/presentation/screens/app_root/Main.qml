pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Orvane

ApplicationWindow {
    id: window
    title: "Orvane"
    width: 1280
    height: 720
    visible: true
    color: Theme.window

    AppUiModeControllerHandle { id: uiMode }
    // The stored mode, or TV while none is stored (also while it loads).
    readonly property bool tvMode: uiMode.controller ? uiMode.controller.tv : true

    Binding { target: Theme; property: "tvMode"; value: window.tvMode }
    // The TV interface scales its text by the screen height.
    Binding { target: Theme; property: "screenHeight"; value: window.height }

    Item {
        id: modeScope
        anchors.fill: parent
        AppUiModeScope.mode: window.tvMode ? AppUiMode.Tv : AppUiMode.Mobile
        // Arabic sets the application's layout direction; everything below mirrors.
        LayoutMirroring.enabled: UiSupport.rightToLeft
        LayoutMirroring.childrenInherit: true

        PlatformBackScope {
            anchors.fill: parent
            active: true
            focus: true

            TvShortcutScope {
                objectName: "tvShortcutScope"
                anchors.fill: parent
                tvMode: window.tvMode
                focus: true

                AppNavigator {
                    id: rootNavigator
                    objectName: "rootNavigator"
                    anchors.fill: parent
                    initialRoute: "/"
                    routes: ({ "/": bootstrapGate })
                }
            }
        }
    }

    Component {
        id: bootstrapGate
        AppUiModeBootstrapGate { serverPlaylistRoute: startupHomeGate; fallbackRoute: authGate }
    }
    Component { id: startupHomeGate; StartupHomeGate { } }
    Component { id: authGate; AuthGate { } }
}
