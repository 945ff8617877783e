pragma ComponentBehavior: Bound
import QtQuick
import Orvane

// The category list of a library's wide layout: one focus stop per row, OK or a tap asks the
// screen for the category, the selected row stays centred and keeps the focus when the screen
// rebuilds the list. All decisions are in `nav` (CategoryNavigationState).
FocusScope {
    id: panel

    required property CategoryNavigationState nav
    readonly property real extent: nav.itemExtent

    function focusRow(row) {
        list.positionViewAtIndex(row, ListView.Contain)
        list.forceLayout()
        const item = list.itemAtIndex(row)
        if (item)
            item.takeFocus() // qmllint disable
    }

    Connections {
        target: panel.nav
        function onPanelScrollRequested(y) {
            scroll.stop()
            scroll.to = y - list.topMargin
            scroll.start()
        }
        function onRowFocusRequested(row) { panel.focusRow(row) }
    }
    Component.onCompleted: Qt.callLater(() => panel.nav.viewReady()) // qmllint disable

    ListView {
        id: list
        objectName: "categoryPanelList"
        anchors.fill: parent
        topMargin: 8
        bottomMargin: 8
        clip: true
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        model: panel.nav.rows
        onHeightChanged: panel.nav.viewportHeight = height
        onContentHeightChanged: panel.nav.contentHeight = contentHeight + topMargin + bottomMargin

        NumberAnimation {
            id: scroll
            target: list
            property: "contentY"
            duration: 280
            easing.type: Easing.OutCubic
        }

        delegate: Item {
            id: slot
            required property int index
            required property var categoryId
            required property string name
            required property string focusName
            readonly property bool selected: categoryId === panel.nav.selectedId // qmllint disable
            width: ListView.view.width
            height: panel.extent

            function takeFocus() { row.forceActiveFocus() }

            LibraryCategoryRow {
                id: row
                nav: panel.nav
                categoryId: slot.categoryId
                name: slot.name
                selected: slot.selected
                objectName: slot.focusName
                anchors.fill: parent
                anchors.leftMargin: panel.nav.panelOuterH()
                anchors.rightMargin: panel.nav.panelOuterH()
                anchors.topMargin: panel.nav.panelOuterV()
                anchors.bottomMargin: panel.nav.panelOuterV()
                onTapped: panel.nav.selectRow(slot.categoryId)
                Keys.onPressed: (event) => {
                    const target = panel.nav.rowForKey(slot.index, event.key)
                    if (target < 0)
                        return
                    event.accepted = true
                    panel.focusRow(target)
                }
                onTvFocusedChanged: {
                    panel.nav.rowFocusChanged(slot.categoryId, tvFocused)
                    if (tvFocused && !scroll.running)
                        list.positionViewAtIndex(slot.index, ListView.Contain)
                }
            }
        }
    }
}
