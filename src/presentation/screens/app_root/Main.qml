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
    color: "#0B0F1A"

    AppUiModeControllerHandle { id: uiMode } // qmllint disable
    // The stored mode, or TV while none is stored (also while it loads).
    readonly property bool tvMode: uiMode.controller ? uiMode.controller.tv : true

    Binding { target: Theme; property: "tvMode"; value: window.tvMode }

    Item {
        id: modeScope
        anchors.fill: parent
        AppUiModeScope.mode: window.tvMode ? AppUiMode.Tv : AppUiMode.Mobile
        // Arabic sets the application's layout direction; everything below mirrors.
        LayoutMirroring.enabled: Qt.application.layoutDirection === Qt.RightToLeft // qmllint disable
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
