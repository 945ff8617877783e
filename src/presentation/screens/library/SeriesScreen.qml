import QtQuick
import Orvane

// The series library, a section of the sections shell. Every rule is in SeriesScreenState.
LibraryBrowseScreen {
    id: root
    objectName: "seriesScreen"

    screenState: SeriesScreenState {
        sectionIndex: navIndex.value
        viewItem: root
    }

    NavIndex { id: navIndex }

    AppRouteAware {
        name: "SeriesScreen"
        onRouteVisible: root.screenState.routeVisible()
        onRouteCovered: root.screenState.routeCovered()
    }
}
