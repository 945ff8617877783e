import QtQuick
import Orvane

// One row of a library's category panel (LibraryCategoryPanel.qml): a focus stop whose look
// (LibraryCategoryRowFace.qml) is loaded off the turn that makes the row (between frames), so
// a new list never stalls a frame; the row takes focus at once.
TvFocusable {
    id: row

    required property CategoryNavigationState nav
    property var categoryId
    property string name
    property bool selected: false

    borderRadius: row.nav.panelRadius()
    showFocusBorder: false
    activeFocusOnTab: true

    Loader {
        id: face
        objectName: "categoryRowFace"
        anchors.fill: parent
        asynchronous: true
        Component.onCompleted: face.setSource("LibraryCategoryRowFace.qml", { row: row })
    }
}
