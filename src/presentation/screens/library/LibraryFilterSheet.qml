import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The filter menu on a phone (opened by the library screen state): a dark bottom sheet with a
// drag handle that may take the full height, its content scrollable inside the safe area.
// Apply answers true; Cancel, back, a tap outside or dragging it down answer false.
Popup {
    id: sheet
    objectName: "libraryFilterSheet"

    required property ModalAnswer answer
    required property LibraryFilterMenuState menu
    property bool rightToLeft: false
    readonly property real windowHeight: parent ? parent.height : 800

    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    width: parent ? parent.width : 412
    height: Math.min(implicitHeight, windowHeight)
    x: 0
    y: windowHeight - height
    topPadding: 8
    bottomPadding: 16
    leftPadding: 16
    rightPadding: 16

    background: Rectangle {
        color: Theme.sheetSurface
        radius: 24
        // Square lower corners: the sheet sits on the window's bottom edge.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    // The one child fills the popup's content area and gives it its implicit size.
    Column {
        anchors.fill: parent
        spacing: 12
        LayoutMirroring.enabled: sheet.rightToLeft
        LayoutMirroring.childrenInherit: true

        // The drag handle: dragged down far enough, the sheet closes.
        Item {
            objectName: "libraryFilterSheetHandle"
            width: parent.width
            height: 24
            Rectangle {
                anchors.centerIn: parent
                width: 32
                height: 4
                radius: 2
                color: Theme.alpha(Theme.light, 0.4)
            }
            DragHandler {
                id: drag
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                onActiveChanged: if (!active && translation.y > 80) sheet.close()
            }
        }
        Flickable {
            width: parent.width
            height: Math.min(menuContent.implicitHeight, sheet.windowHeight - 24 - 12 - sheet.topPadding - sheet.bottomPadding)
            implicitHeight: menuContent.implicitHeight
            contentHeight: menuContent.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            LibraryFilterMenuContent {
                id: menuContent
                width: parent.width
                menu: sheet.menu
                onFinished: apply => {
                    sheet.answer.answer(apply)
                    sheet.close()
                }
            }
        }
    }
}
