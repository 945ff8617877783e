import QtQuick
import Orvane

// The live preview's "Reconnecting stream..." pill, shown while a reconnect is pending.
PlayerReconnectOverlay {
    objectName: "liveReconnectOverlay"
}
