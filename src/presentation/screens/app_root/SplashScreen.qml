import QtQuick
import Orvane

// The animated splash of the auth gate: one 5-second run, scale 1.0 to 1.15 (quartic ease-out)
// and opacity in over 0.75 s, held, out over the last 0.75 s; then the logo stays transparent.
SplashBackdrop {
    id: splash
    objectName: "splashScreen"

    NumberAnimation on logoScale { from: 1.0; to: 1.15; duration: 5000; easing.type: Easing.OutQuart; running: true }
    SequentialAnimation on logoOpacity {
        running: true
        NumberAnimation { from: 0; to: 1; duration: 750 }
        PauseAnimation { duration: 3500 }
        NumberAnimation { from: 1; to: 0; duration: 750 }
    }
}
