import QtQuick
import QtQuick.Controls.Basic

ApplicationWindow {
    id: window
    title: "Orvane"
    width: 1280
    height: 720
    visible: true
    color: "#0B0F1A"

    // The root page; the application's screens are pushed onto this stack.
    StackView {
        id: rootStack
        objectName: "rootStack"
        anchors.fill: parent
        initialItem: Item {}
    }
}
