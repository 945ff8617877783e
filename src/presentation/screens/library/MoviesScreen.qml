import QtQuick
import Orvane

// The movies library, a section of the sections shell. Every rule is in MoviesScreenState.
LibraryBrowseScreen {
    id: root
    objectName: "moviesScreen"

    screenState: MoviesScreenState { // qmllint disable
        sectionIndex: navIndex.value // qmllint disable
        viewItem: root // qmllint disable
    }

    NavIndex { id: navIndex }

    AppRouteAware {
        name: "MoviesScreen"
        onRouteVisible: root.screenState.routeVisible()
        onRouteCovered: root.screenState.routeCovered()
    }
}
