import QtQuick
import Orvane

// The server-playlist route: the start-up home flow at once, tied to no account.
StartupHomeFlow {
    objectName: "startupHomeGate"
    flowKey: "playlist_startup_home_flow"
}
