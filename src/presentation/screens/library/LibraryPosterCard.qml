import QtQuick
import Orvane

// One title of a library grid: the poster (decoded at 360 x 540 through the bounded cache, the
// library's icon while loading and as fallback), the favourite heart (an indicator only), the
// title and the rating badge, drawn by its face (LibraryPosterCardFace.qml). Keys go to the
// grid's one press tracker first. Sources are not assigned while the grid flicks fast. The card
// is the bare focus item with a tap handler (no ring, scale or dim of its own: the face draws the
// focus), so a screenful of new cards costs the turn few objects.
TvFocusItem {
    id: card

    required property LibraryGridState gridState
    required property int index
    required property var titleId
    required property string title
    required property string poster
    required property string ratingBadge
    // The poster address shown: follows `poster` while posters load, blank otherwise.
    property string shownPoster: ""

    objectName: "libraryCard_" + index
    activeFocusOnTab: true
    onTapped: card.gridState.openRequested(card.index)
    onLongPressed: card.gridState.favoriteActionRequested(card.index)
    onTvFocusedChanged: {
        if (tvFocused)
            card.gridState.cardFocused(card.index)
        else
            card.gridState.pressTracker.cardFocusChanged(card.index, false)
    }
    onPosterChanged: if (!card.gridState.postersEnabled) card.shownPoster = ""
    Keys.onPressed: (event) => {
        event.accepted = card.gridState.pressTracker.handleKeyEvent(card.index, true, event.key, event.modifiers,
                                                                    event.isAutoRepeat, event.nativeScanCode, event.text)
    }
    Keys.onReleased: (event) => {
        event.accepted = card.gridState.pressTracker.handleKeyEvent(card.index, false, event.key, event.modifiers,
                                                                    event.isAutoRepeat, event.nativeScanCode, event.text)
    }

    TapHandler {
        onTapped: card.tap()
        onLongPressed: card.longPress()
    }

    Binding {
        target: card
        property: "shownPoster"
        value: card.poster
        when: card.gridState.postersEnabled
        restoreMode: Binding.RestoreNone
    }

    // The look is loaded off the turn that makes the cell (the window incubates it between
    // frames), so a screenful of new cards never stalls a frame; the card takes focus at once.
    Loader {
        id: face
        objectName: "libraryCardFace"
        anchors.fill: parent
        asynchronous: true
        Component.onCompleted: face.setSource("LibraryPosterCardFace.qml", { card: card })
    }
}
