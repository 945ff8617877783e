import QtQuick
import QtQuick.Controls.Basic
import Orvane

// The filter menu on a TV (opened by the library screen state): a centred dark dialog, its
// content at most 940 wide and scrollable. Apply answers true; Cancel, back or a tap outside
// answer false.
Popup {
    id: dialog
    objectName: "libraryFilterDialog"

    required property ModalAnswer answer
    required property LibraryFilterMenuState menu
    property bool rightToLeft: false

    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(940 + 2 * padding, (parent ? parent.width : 988) - 48)
    height: Math.min(implicitHeight, (parent ? parent.height : 800) - 48)
    padding: 24

    onOpened: menuContent.focusFirst()

    background: Rectangle {
        radius: Theme.dialogRadius > 0 ? Theme.dialogRadius : 24
        color: Theme.sheetSurface
    }

    // The one child fills the popup's content area and gives it its implicit size.
    Flickable {
        anchors.fill: parent
        implicitWidth: 940
        implicitHeight: menuContent.implicitHeight
        contentHeight: menuContent.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        LayoutMirroring.enabled: dialog.rightToLeft
        LayoutMirroring.childrenInherit: true

        LibraryFilterMenuContent {
            id: menuContent
            width: parent.width
            menu: dialog.menu
            onFinished: apply => {
                dialog.answer.answer(apply)
                dialog.close()
            }
        }
    }
}
