pragma ComponentBehavior: Bound
import QtQuick
import Orvane

// The category list of a library's wide layout: one focus stop per row, OK or a tap asks the
// screen for the category, the selected row stays centred and keeps the focus when the screen
// rebuilds the list. All decisions are in `nav` (CategoryNavigationState).
FocusScope {
    id: panel

    required property CategoryNavigationState nav
    // Off while the narrow layout shows the chips instead: the hidden list builds no rows.
    property bool active: true
    readonly property real extent: nav.itemExtent

    function focusRow(row) {
        list.positionViewAtIndex(row, ListView.Contain)
        list.forceLayout()
        const item = list.itemAtIndex(row)
        if (item)
            item.forceActiveFocus()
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
    // The turn after the panel is complete or shown again: the list has its size and rows by then.
    onActiveChanged: if (active) ready.restart()
    Timer {
        id: ready
        running: true
        interval: 0
        onTriggered: panel.nav.viewReady()
    }

    ListView {
        id: list
        objectName: "categoryPanelList"
        anchors.fill: parent
        topMargin: 8
        bottomMargin: 8
        clip: true
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        model: panel.active ? panel.nav.rows : null
        onHeightChanged: panel.nav.viewportHeight = height
        onContentHeightChanged: panel.nav.contentHeight = contentHeight + topMargin + bottomMargin

        NumberAnimation {
            id: scroll
            target: list
            property: "contentY"
            duration: 280
            easing.type: Easing.OutCubic
        }

        delegate: LibraryCategoryRow {
            id: row
            nav: panel.nav
            width: ListView.view.width
            height: panel.extent
            onTapped: panel.nav.selectRow(row.categoryId)
            Keys.onPressed: (event) => {
                const target = panel.nav.rowForKey(row.index, event.key)
                if (target < 0)
                    return
                event.accepted = true
                panel.focusRow(target)
            }
            onTvFocusedChanged: {
                panel.nav.rowFocusChanged(row.categoryId, tvFocused)
                if (tvFocused && !scroll.running)
                    list.positionViewAtIndex(row.index, ListView.Contain)
            }
        }
    }
}
