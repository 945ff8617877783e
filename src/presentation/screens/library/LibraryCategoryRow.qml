import QtQuick
import Orvane

// One row of a library's category panel (LibraryCategoryPanel.qml), filled from the panel's
// rows: a focus stop the row's full height whose look (LibraryCategoryRowFace.qml, inset by the
// outer padding) is loaded off the turn that makes the row, between frames, so a new list never
// stalls a frame; the row takes focus at once. The row is the bare focus item with a tap handler
// (its face draws the focus), so a panel of new rows costs the turn few objects.
TvFocusItem {
    id: row

    required property CategoryNavigationState nav
    required property int index
    required property var categoryId
    required property string name
    required property string focusName
    readonly property bool selected: row.index === row.nav.selectedRow

    objectName: row.focusName
    activeFocusOnTab: true

    TapHandler {
        onTapped: row.tap()
        onLongPressed: row.longPress()
    }

    Loader {
        id: face
        objectName: "categoryRowFace"
        anchors.fill: parent
        anchors.leftMargin: row.nav.panelOuterH
        anchors.rightMargin: row.nav.panelOuterH
        anchors.topMargin: row.nav.panelOuterV
        anchors.bottomMargin: row.nav.panelOuterV
        asynchronous: true
        Component.onCompleted: face.setSource("LibraryCategoryRowFace.qml", { row: row })
    }
}
