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

    SeriesTitleOpener {
        id: opener
        snackBars: root.screenState.snackBars
        onPlayerRequested: (args) => {
            const navigator = root.AppNavigator.navigator
            opener.watchPlayerRoute(navigator ? navigator.push(seriesPlayerPage, args, "SeriesPlayer") : null)
        }
    }
    Connections {
        target: root.screenState
        function onOpenTitleRequested(id, fromRecent, title) {
            const navigator = root.AppNavigator.navigator
            if (fromRecent) {
                opener.openRecent(id)
                return
            }
            if (navigator)
                navigator.push(seriesDetailPage, { titleId: id, listTitle: title, playerComponent: seriesPlayerPage },
                               "SeriesDetail")
        }
    }
    Component { id: seriesDetailPage; SeriesDetailPage { } }
    Component { id: seriesPlayerPage; SeriesPlayerScreen { } }
}
