import QtQuick
import Orvane

// The series library, a section of the sections shell. Every rule is in SeriesScreenState.
LibraryBrowseScreen {
    id: root
    objectName: "seriesScreen"

    screenState: SeriesScreenState { // qmllint disable
        sectionIndex: navIndex.value // qmllint disable
        viewItem: root // qmllint disable
    }

    NavIndex { id: navIndex }

    AppRouteAware {
        name: "SeriesScreen"
        onRouteVisible: root.screenState.routeVisible()
        onRouteCovered: root.screenState.routeCovered()
    }
}
