pragma ComponentBehavior: Bound
import QtQuick
import Orvane

// A library's poster grid (movies or series, by its state): fixed cells, 720 pixels built
// beyond the view, reused cards, the toolkit's own key navigation off (the remote's arrows go
// through the focus rules, so Left from the first column reaches the category panel); the
// focused card scrolls into view and the remembered title takes the focus back after the list
// changes. An empty list shows the library's empty text.
FocusScope {
    id: root

    required property LibraryGridState gridState
    readonly property alias view: grid
    // The first card takes the focus when nothing holds it (off inside a screen whose entry
    // focus is elsewhere).
    property bool autofocusFirstCard: true

    onWidthChanged: root.gridState.availableWidth = width
    Component.onCompleted: root.gridState.availableWidth = width

    // After a new list: the remembered title (or the first) takes the focus when the grid has it.
    function restoreFocus() {
        grid.forceLayout()
        const row = root.gridState.rowToFocus
        if (grid.count === 0)
            return
        grid.positionViewAtIndex(row, GridView.Contain)
        const item = grid.itemAtIndex(row)
        if (item && root.activeFocus)
            item.forceActiveFocus()
    }

    // A focused card that went back to the pool (a relayout) leaves the focus on the view itself:
    // the remembered card takes it back.
    function refocusIfLost() {
        if (root.Window.activeFocusItem === grid)
            root.restoreFocus()
    }

    Connections {
        target: root.gridState
        function onItemsReplaced() { restoreLater.restart() }
    }
    // The next turn: the view has laid the new list out by then.
    Timer {
        id: restoreLater
        interval: 0
        onTriggered: root.restoreFocus()
    }
    Timer {
        id: refocusLater
        interval: 0
        onTriggered: root.refocusIfLost()
    }

    GridView {
        id: grid
        objectName: "libraryGrid"
        anchors.fill: parent
        visible: count > 0
        leftMargin: root.gridState.padding
        // The last column needs no spacing after it.
        rightMargin: root.gridState.padding - root.gridState.spacing
        topMargin: root.gridState.padding
        bottomMargin: root.gridState.padding
        cellWidth: root.gridState.cellWidth + root.gridState.spacing
        cellHeight: root.gridState.cellHeight + root.gridState.spacing
        cacheBuffer: root.gridState.cacheBuffer
        keyNavigationEnabled: false
        reuseItems: true
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.gridState.model
        onVerticalVelocityChanged: root.gridState.flickVelocity = verticalVelocity

        // The cell is the card itself: the view places it at its cell's corner, the spacing
        // stays free after it.
        delegate: LibraryPosterCard {
            id: card
            gridState: root.gridState
            width: root.gridState.cellWidth
            height: root.gridState.cellHeight
            autofocus: root.autofocusFirstCard && card.index === 0

            GridView.onPooled: {
                card.gridState.pressTracker.cardFocusChanged(card.index, false)
                refocusLater.restart()
            }
            GridView.onReused: card.shownPoster = root.gridState.postersEnabled ? card.poster : ""
            onTvFocusedChanged: if (tvFocused) grid.positionViewAtIndex(card.index, GridView.Contain)
        }
    }

    EmptyStateView {
        anchors.fill: parent
        visible: grid.count === 0
        message: root.gridState.emptyText
    }
}
